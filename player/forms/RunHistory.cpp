#include "forms/RunHistory.h"

#include <algorithm>
#include <string_view>

#include "forms/FormPictures.h"
#include "graphics/AntiAliasTextout.h"
#include "graphics/CanvasText.h"
#include "graphics/DIBTools.h"
#include "platform/TextEncoding.h"

namespace tavri {

namespace {

// Below the heading line; the same room is left at the bottom.
constexpr int kMarginY = 40;
constexpr int kHeadingTop = 10, kHeadingHeight = 16;
// How dark the picture behind the text becomes, in percent of black: dark enough that the page's
// own text, a few pixels off the history's first lines, does not read through.
constexpr int16_t kDimLevel = 90;
constexpr int kBarLeft = kCanvasWidth - 10, kBarWidth = 4;

}  // namespace

void THistoryForm::TPane::MouseDown(ui::MouseButton, uint8_t, int, int) {
    // Either button: the right one is how the reader leaves every other screen, too.
    owner_.Finish();
}

bool THistoryForm::TPane::MouseWheel(int notches, uint8_t) {
    owner_.Wheel(notches);
    return true;
}

THistoryForm::THistoryForm(ui::TApplication& application, TRunCommon& state)
    : TForm(application),
      state_(state),
      pane_(*this),
      heading_(platform::Cp932("既読テキスト　（ホイール・↑↓・PageUp/PageDown でスクロール、"
                               "クリック・Esc で戻る）")) {
    Caption = platform::Cp932("既読テキスト");
    Left = 0;
    Top = 0;
    ClientWidth = kCanvasWidth;
    ClientHeight = kCanvasHeight;
    Color = 0;
    pane_.SetBounds(0, 0, kCanvasWidth, kCanvasHeight);
}

size_t THistoryForm::VisibleRows() const {
    return size_t(std::max(1, (kCanvasHeight - 2 * kMarginY) / rowHeight_));
}

size_t THistoryForm::LastTopRow() const {
    return rows_.size() > VisibleRows() ? rows_.size() - VisibleRows() : 0;
}

std::string THistoryForm::RowText(size_t row) const {
    std::string text;
    if (row < rows_.size() && rows_[row].Line != nullptr) {
        for (const THistorySpan& span : rows_[row].Line->Spans) {
            text += span.Text;
        }
    }
    return text;
}

void THistoryForm::ShowHistory() {
    const TTextHistory& history = state_.History;
    if (history.Empty()) {
        return;
    }
    rows_.clear();
    for (const THistoryPage& page : history.Pages()) {
        if (!rows_.empty()) {
            rows_.push_back(TRow{});
        }
        for (const THistoryLine& line : page.Lines) {
            rows_.push_back(TRow{&line});
        }
    }
    TAntiAliasTextout& renderer = state_.TextRenderer;
    const TFont font = renderer.Font;
    renderer.Font = FontOf(state_.Session.DefaultFont);
    rowHeight_ = LineHeightOf(renderer.MeasureText(platform::Cp932("あ")));
    renderer.Font = font;
    top_ = LastTopRow();

    backdrop_ = state_.ScreenImage;
    DibFillBlend(backdrop_, TRect{0, 0, kCanvasWidth, kCanvasHeight}, 0, kDimLevel);
    Invalidate();
    ShowModal();
    // Costs nothing while hidden: the rows point into the history, which moves on.
    backdrop_ = TImage();
    rows_.clear();
}

void THistoryForm::Scroll(int64_t rows) {
    const int64_t moved = std::clamp<int64_t>(int64_t(top_) + rows, 0, int64_t(LastTopRow()));
    if (size_t(moved) != top_) {
        top_ = size_t(moved);
        Invalidate();
    }
}

void THistoryForm::Wheel(int notches) {
    if (notches < 0 && top_ >= LastTopRow()) {
        // Turned on past the newest line: back to the page.
        Finish();
        return;
    }
    Scroll(-int64_t(notches) * kWheelRows);
}

void THistoryForm::KeyDown(int& key, uint8_t) {
    const int64_t page = int64_t(VisibleRows());
    switch (key) {
        case platform::VkEscape:
        case platform::VkReturn:
        case platform::VkSpace:
            Finish();
            break;
        case platform::VkUp:
            Scroll(-1);
            break;
        case platform::VkDown:
            Scroll(1);
            break;
        case platform::VkPrior:
            Scroll(-page);
            break;
        case platform::VkNext:
            Scroll(page);
            break;
        case platform::VkHome:
            Scroll(-int64_t(rows_.size()));
            break;
        case platform::VkEnd:
            Scroll(int64_t(rows_.size()));
            break;
        default:
            return;
    }
    key = 0;
}

void THistoryForm::PaintForm(TImage& surface) {
    if (backdrop_.Width() == surface.Width() && backdrop_.Height() == surface.Height()) {
        surface = backdrop_;
    } else {
        TForm::PaintForm(surface);
    }
    // What this is and how to leave it, in the face the player's own forms use.
    CanvasTextOut(surface, state_.TextArea.Left, kHeadingTop, heading_,
                  FormFont("ＭＳ Ｐゴシック", kHeadingHeight - 2), RGB(200, 200, 200), std::nullopt,
                  TGlyphRendering::Grey);
    // A renderer of our own: the page's renderer keeps what the novel's commands set.
    TAntiAliasTextout renderer;
    renderer.Target = &surface;
    renderer.Factor = 3;
    renderer.AntiAlias = state_.Header().TextAntiAlias != 0;
    renderer.Decoration = state_.Header().TextDecoration == 0 ? 1 : 2;
    renderer.EdgeColor = state_.Header().DefaultEdgeColor;
    const size_t end = std::min(rows_.size(), top_ + VisibleRows());
    for (size_t r = top_; r < end; ++r) {
        const int y = kMarginY + int(r - top_) * rowHeight_;
        if (rows_[r].Line == nullptr) {
            // Between pages: a faint rule.
            DibFillBlend(surface,
                         TRect{state_.TextArea.Left, y + rowHeight_ / 2, state_.TextArea.Right,
                               y + rowHeight_ / 2 + 1},
                         state_.Header().DefaultTextColor, 30);
            continue;
        }
        int x = state_.TextArea.Left;
        for (const THistorySpan& span : rows_[r].Line->Spans) {
            renderer.Font = span.Font;
            renderer.TextColor = span.Color;
            // Character by character, advancing as the page did, so the line reads as it was.
            for (size_t p = 0; p < span.Text.size();) {
                const size_t length = platform::CharLength(span.Text, p);
                const std::string_view ch = std::string_view(span.Text).substr(p, length);
                renderer.TextOut(x, y, ch);
                x += renderer.MeasureText(ch).Width;
                p += length;
            }
        }
    }
    if (LastTopRow() > 0) {
        // Where the view stands in the whole history.
        const int track = kCanvasHeight - 2 * kMarginY;
        const int thumb =
            std::max(8, int(int64_t(track) * int64_t(VisibleRows()) / int64_t(rows_.size())));
        const int thumbTop =
            kMarginY + int(int64_t(track - thumb) * int64_t(top_) / int64_t(LastTopRow()));
        DibFillBlend(surface, TRect{kBarLeft, kMarginY, kBarLeft + kBarWidth, kMarginY + track},
                     state_.Header().DefaultTextColor, 25);
        DibFillBlend(surface, TRect{kBarLeft, thumbTop, kBarLeft + kBarWidth, thumbTop + thumb},
                     state_.Header().DefaultTextColor, 80);
    }
}

}  // namespace tavri
