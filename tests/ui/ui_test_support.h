// Shared set-up of the window tests: the built-in tables, the default
// option block, a 1024 x 768 frame layout and a recorder of the texts the
// windows hand to the text renderers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_clock.h"
#include "core/message_text.h"
#include "core/options.h"
#include "ui/advisor.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_tables.h"

inline std::vector<UiTextCall>& RecordedTexts()
{
    static std::vector<UiTextCall> texts;
    return texts;
}

inline void RecordText(const UiTextCall& call) { RecordedTexts().push_back(call); }

class UiTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetOptionBlock();
        InitUiTables();
        ResetWindowOrder();
        // The HUD in place: no UI offset unless a test slides it.
        g_WindowTable[1].m_iSlideX = 0;
        g_bModalWindowOpen = 0;
        g_bEventPause = 0;
        g_bGamePaused = 0;
        g_iFrameMs = 16;
        g_iLanguage = 0;
        g_FrameLayout = FrameLayout{1, 0, 1024, 768, 48, RECT{0, 0, 1024, 768}};
        ClearAdvisorQueue();
        ClearNoticeQueue();
        ResetAdvisorCooldowns();
        RecordedTexts().clear();
        SetUiTextRecorder(&RecordText);
    }
    void TearDown() override { SetUiTextRecorder(nullptr); }
};
