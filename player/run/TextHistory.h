#pragma once

// What the reader has read in this reading, page by page, for the text history: only the typed
// text, in the font and colour it was typed in, laid out in the lines it took on its page. No
// command, choice or sound is kept, so nothing can be replayed from it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/Fonts.h"
#include "graphics/Image.h"

namespace tavri {

// A run of characters in one font and colour.
struct THistorySpan {
    TFont Font;
    TColor Color = 0;
    std::string Text;  // cp932
};

// One line of a page as it was laid out.
struct THistoryLine {
    std::vector<THistorySpan> Spans;
};

struct THistoryPage {
    std::vector<THistoryLine> Lines;
};

class TTextHistory {
  public:
    static constexpr size_t kPageLimit = 200;

    // A character typed at pen row `y` of the page being read: a row other than the last one's
    // begins a new line.
    void Typed(std::string_view ch, const TFont& font, TColor color, int y);
    // The page being read is done; the next character begins another. A page without text
    // leaves nothing behind.
    void EndPage();
    // A new reading (or an opened bookmark) begins: what came before is another story.
    void Clear();

    // The pages kept, oldest first: the page being read, when it has text, is the last.
    const std::deque<THistoryPage>& Pages() const { return pages_; }
    bool Empty() const { return pages_.empty(); }

  private:
    std::deque<THistoryPage> pages_;
    bool pageOpen_ = false;  // the last page is the one being read
    int lastY_ = 0;
};

}  // namespace tavri
