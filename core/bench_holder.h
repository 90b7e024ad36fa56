// The result-panel holder: the record through which the clock, the per-frame
// UI step and the window operations reach the benchmark result panel.
#pragma once

class CBenchResultPanel;

struct BenchResultPanelHolder {
    CBenchResultPanel* m_pPanel = nullptr;
};
