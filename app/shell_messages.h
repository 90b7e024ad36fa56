// The shell's own message texts, Japanese and English, chosen by the
// language index.
#pragma once

#include <cstdint>

// 0 Japanese, 1 English; selects the text of every message pair.
extern int32_t g_iLanguage;

struct MessagePair {
    const char* text[2];
    const char* Get() const { return text[(g_iLanguage == 1) ? 1 : 0]; }
};

// Caption of the shell's message boxes.
inline constexpr MessagePair kShellCaption = {{"Tessaron Bench Mark Test", "Tessaron Bench Mark Test"}};
// %1: the name of the world object that could not be made.
inline constexpr MessagePair kWorldFailedText = {{
    "\x83\x8f\x81[\x83\x8b\x83h\x82\xcc\x8d\xec\x90\xac\x82\xc9\x8e\xb8\x94s\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81i%1\x81j\x81" "B\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xf0\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81" "B"
    , "The world could not be created (%1). The program ends."}};
inline constexpr MessagePair kLoaderFailedText = {{
    "\x83\x8d\x81[\x83_\x81[\x83X\x83\x8c\x83" "b\x83h\x82\xf0\x8aJ\x8en\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81" "B\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xf0\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81" "B"
    , "The loader thread could not be started. The program ends."}};
inline constexpr MessagePair kRecoveryFailedText = {{
    "Direct3D \x83" "f\x83o\x83" "C\x83X\x82\xf0\x95\x9c\x8c\xb3\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81" "B\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xf0\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81" "B"
    , "The Direct3D device could not be restored. The program ends."}};
