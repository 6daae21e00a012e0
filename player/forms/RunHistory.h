#pragma once

// The text history: the last pages of this reading over a dimmed copy of the picture, newest at
// the bottom, in the fonts and colours they were typed in. Opened modally at a click wait and
// closed by a click (either button), Escape, Enter, Space, or the wheel turned on past the
// newest line; the reading then goes on where it waited. Nothing is drawn while it is hidden.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run/RunCommon.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Forms.h"

namespace tavri {

class THistoryForm : public ui::TForm {
  public:
    // The lines a wheel notch moves.
    static constexpr int kWheelRows = 3;

    THistoryForm(ui::TApplication& application, TRunCommon& state);

    // Shows the history from its newest line until the reader closes it; nothing when there is
    // no text yet.
    void ShowHistory();

    // ----- What a test reads -----
    // Rows: every line of every page, a blank row between pages.
    size_t RowCount() const { return rows_.size(); }
    size_t VisibleRows() const;
    // The first row on the form, and the largest it can be.
    size_t TopRow() const { return top_; }
    size_t LastTopRow() const;
    // The text of row `row` (cp932), empty for the rows between pages.
    std::string RowText(size_t row) const;

    void KeyDown(int& key, uint8_t shift) override;

  protected:
    void PaintForm(TImage& surface) override;

  private:
    // Catches the clicks and the wheel over the whole form.
    class TPane : public ui::TControl {
      public:
        explicit TPane(THistoryForm& form) : TControl(form), owner_(form) {}
        void MouseDown(ui::MouseButton button, uint8_t shift, int x, int y) override;
        bool MouseWheel(int notches, uint8_t shift) override;

      private:
        THistoryForm& owner_;
    };

    struct TRow {
        const THistoryLine* Line = nullptr;  // null between pages
    };

    void Scroll(int64_t rows);
    void Wheel(int notches);
    void Finish() { ModalResult = ui::mrOk; }
    int RowHeight() const { return rowHeight_; }

    TRunCommon& state_;
    TPane pane_;
    const std::string heading_;  // cp932
    TImage backdrop_;            // the dimmed picture, only while shown
    std::vector<TRow> rows_;
    size_t top_ = 0;
    int rowHeight_ = 1;
};

}  // namespace tavri
