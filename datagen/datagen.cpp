// Demo data tree writer (shared by the datagen tool and the tests).
