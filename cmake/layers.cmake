# The folders of the program from the bottom up. A folder's code may include
# its own headers and those of the folders before it in this list, never of
# a folder after it: an upper folder is reached only through the engine
# pointer table or a hook in core/. datagen/, perf/, tests/ and fuzz/ sit on
# top of all of them. The libraries link in the same order.
set(TB_LAYERS platform core graphics mesher bench world mapview sim sound saveload ui app)
set(TB_TOP_FOLDERS datagen perf tests fuzz)
# The family folders of platform/ from the bottom up, under the same rule:
# a family includes its own headers, those of the families before it and
# the base headers at the top of platform/, which include only each other.
set(TB_PLATFORM_FAMILIES system gdi window audio input d3d9 d3dx9 diagnostics)
