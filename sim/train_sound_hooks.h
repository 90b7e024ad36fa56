// What the train step tells the sound players (the sound subsystem sits
// above the simulation and sets these when it is created): the level
// crossings trains occupy, and the sounds at stations. An empty entry is
// skipped.
#pragma once

struct TrainSoundHooks {
    // A level-crossing cell joins or leaves the crossing player's set.
    void (*addCrossing)(int x, int y, int layer) = nullptr;
    void (*removeCrossing)(int x, int y, int layer) = nullptr;
    // A freight train loads or unloads at a station (station index 0..99).
    void (*playTrainSound)(int station, int slot, int flag) = nullptr;
    // A passenger train departs from a station.
    void (*playStationSound)(int station, int slot) = nullptr;
};

TrainSoundHooks& GetTrainSoundHooks();
