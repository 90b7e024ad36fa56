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

// Whether the system gathers the process's memory into huge pages. While a
// world loads they pay (above); once it has loaded, the system's collector
// would go on filling the heap's freed ranges into whole huge pages,
// 2 MB for any page in use, and the process would grow through a run by
// memory nobody uses. Pages already huge stay so. A refusal leaves the
// system's choice: the memory works either way.
void PlatformGatherHugePages(bool gather);
// Whether the system gathers them now (false when it cannot say).
bool PlatformGathersHugePages();
