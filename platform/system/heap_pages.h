// Huge pages for the large blocks of the C heap, the OpenGL driver's
// texture storage among them.
#pragma once

// Fresh memory costs a page fault per 4 KB page on its first touch (the
// driver clears every new texture's storage, hundreds of megabytes while a
// world loads); offered for huge pages, one per 2 MB. The C library takes
// the setting only when a program starts: the first call starts the
// program again from its file, with the same arguments (`argv`,
// null-ended) and the setting added to its environment, under the name it
// had in the process list. A program started with the setting,
// or one that cannot be started again, goes on as it is.
void PlatformUseHugePagesForLargeBlocks(char** argv);
