#pragma once

// What the views of the analysis side share: the figures of the last run and the pointer's
// highlights.

#include <QObject>

#include "workspace/analysisrun.h"

class AnalysisState : public QObject {
    Q_OBJECT

public:
    RunStore Store;

    // Display row (1 to 11) the pointer last designated in a bar chart, 0 for none. One value
    // serves the detailed grid and the comparison grid.
    int HighlightedRow = 0;

    // Page (1 or 2) the pointer last designated in the comparison view, 0 for none.
    int HighlightedUrl = 0;

    void SetHighlightedRow(int row) {
        if (row == HighlightedRow) return;
        HighlightedRow = row;
        emit HighlightedRowChanged();
    }
    void SetHighlightedUrl(int page) {
        if (page == HighlightedUrl) return;
        HighlightedUrl = page;
        emit HighlightedUrlChanged();
    }

signals:
    // A highlight changed: what shows it paints again.
    void HighlightedRowChanged();
    void HighlightedUrlChanged();
};
