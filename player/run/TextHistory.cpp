/*
 * Appends typed characters to a history capped at kPageLimit pages, opening a page on the first
 * character after EndPage or Clear, a line whenever the pen row changes and a span whenever the
 * font or colour changes.
 */
#include "run/TextHistory.h"

namespace tavri {

void TTextHistory::Typed(std::string_view ch, const TFont& font, TColor color, int y) {
    if (!pageOpen_) {
        pages_.emplace_back();
        // At 201 pages the oldest is dropped, so at most 200 remain.
        if (pages_.size() > kPageLimit) {
            pages_.pop_front();
        }
        pageOpen_ = true;
    }
    std::vector<THistoryLine>& lines = pages_.back().Lines;
    if (lines.empty() || y != lastY_) {
        lines.emplace_back();
        lastY_ = y;
    }
    std::vector<THistorySpan>& spans = lines.back().Spans;
    if (spans.empty() || spans.back().Color != color || !(spans.back().Font == font)) {
        spans.push_back(THistorySpan{font, color, {}});
    }
    spans.back().Text.append(ch);
}

void TTextHistory::EndPage() {
    pageOpen_ = false;
}

void TTextHistory::Clear() {
    pages_.clear();
    pageOpen_ = false;
}

}  // namespace tavri
