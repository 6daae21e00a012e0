/*
 * Types the current item's text onto the screen, waits for a click with a blinking marker, and
 * follows the item's links once its lines run out. TypeCharacters walks State.TextCursor through
 * the item's lines. Lines starting with "." run as commands, and the pen wraps at the text area.
 * On "@" or a full page it switches to RmClickWait, and past the last line to RmLinks.
 * WaitForClick consumes State.PendingClick, or a synthesized left click in SkipMode, and returns
 * to typing. FollowLinks dispatches on the item's LinkKind. A menu's pictures are built once while
 * ChoicesBuilt is false, then reused for hovering and picking.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TextEncoding.h"
#include "run/RunMain.h"

namespace tavri {

using platform::Cp932;

namespace {

// Japanese typesetting keeps these off the start of a line, so they may hang past the margin.
bool IsLineHeadCharacter(std::string_view ch) {
    // The table is built on the first call; the match is on the whole encoded character, so ch
    // must be exactly one character as cut by CharLength.
    static const std::string kLineHead[] = {Cp932("、"), Cp932("。"), Cp932("！"), Cp932("？"),
                                            Cp932("」")};
    return std::find(std::begin(kLineHead), std::end(kLineHead), ch) != std::end(kLineHead);
}

// A disabled link never qualifies and an enabled unconditional one always does; a conditional one
// needs its counter to exist with Value at least Threshold, so a threshold of 3 passes on value 3
// and fails on 2 or on a missing counter.
bool LinkQualifies(const TNovelLink& link, const CNovelCounters& counters) {
    if (!link.Enabled) {
        return false;
    }
    if (!link.Conditional) {
        return true;
    }
    const int k = counters.IndexOf(link.CounterName);
    return k >= 0 && counters.Entries[size_t(k)].Value >= link.Threshold;
}

// DibCopyRect takes inclusive bounds; bands and markers are kept as width and height.
TRect InclusiveRect(int x, int y, int width, int height) {
    // For example x 0, y 10, width W and height 20 give {0, 10, W-1, 29}.
    return TRect{x, y, x + width - 1, y + height - 1};
}

// ClickMarkImage holds frames of this width side by side; DrawClickMark picks frame n from column
// n times this size.
constexpr int kMarkSize = 24;
// The marker is drawn 3 rows below the pen and is 24 rows tall, so erasing and presenting 27 rows
// from pen.Y covers it all.
constexpr int kMarkRectHeight = 27;

// ----- Links -----

// The caption as the header's numbering shows it.
std::string NumberedCaption(uint8_t numbering, int index, const std::string& caption) {
    // For index 0, numbering 1 gives "1. caption" and numbering 2 gives "A. caption"; any other
    // value leaves the caption bare.
    switch (numbering) {
        case 1:
            return std::to_string(index + 1) + ". " + caption;
        case 2:
            return std::string(1, char('A' + index)) + ". " + caption;
        default:
            return caption;
    }
}

// Copies a row band onto the screen; bands near the edges are clipped to the picture.
void CopyBand(TRunCommon& state, const TImage& source, int top, int height) {
    DibCopyRect(source, state.ScreenImage, InclusiveRect(0, top, kCanvasWidth, height));
}

}  // namespace

// The steps after an item's text, on the window's menu state.
struct TLinkSteps {
    // The menu's pictures are made once: captions drawn into NextFrameImage and into a tinted copy,
    // so that hovering only copies bands between the two.
    static bool BuildChoices(TMainForm& form, const CNovelItem& item, int lh) {
        // Returns false, after sending the reader to the title, when no link both qualifies and
        // names an existing item.
        TRunCommon& state = form.State;
        form.Application.Display().SetCursor(platform::CursorKind::Hourglass);
        form.PresentPage();
        form.ChoicesBuilt = true;
        form.ChoiceCount = 0;
        form.HoverChoice = -1;
        // In link order, so the menu reads as the author listed it.
        for (const TNovelLink& link : item.Links) {
            if (!LinkQualifies(link, state.Counters())) {
                continue;
            }
            // The slot is written even when the target is missing, but ChoiceCount only advances
            // for a found target, so the next qualifying link overwrites it and targets stay
            // paired with captions.
            const int32_t target = state.Items().IndexOf(link.Target);
            form.ChoiceTargets[size_t(form.ChoiceCount)] = target;
            if (target < 0) {
                continue;
            }
            form.ChoiceCaptions[size_t(form.ChoiceCount)] =
                NumberedCaption(state.Header().ChoiceNumbering, form.ChoiceCount, link.Caption);
            ++form.ChoiceCount;
        }
        if (form.ChoiceCount == 0) {
            form.Application.Messages().Show(Cp932("有効なリンク先がありません。"),
                                             Cp932("メニューリンク"), platform::MsgIcon::Error,
                                             platform::MsgButtons::Ok);
            form.SetRunMode(RmTitle);
            form.PresentPage();
            form.PresentScreen();
            return false;
        }

        const TRect& area = state.TextArea;
        // The tinted copy starts as the page without captions and is blended 40 toward the
        // highlight colour from the canvas top to the last row's bottom; e.g. Top 100, three
        // choices and lh 30 tint rows 0 to 190, clamped to the canvas height.
        state.ChoiceHighlightImage.Assign(state.NextFrameImage);
        const int64_t tintBottom = area.Top + int64_t(form.ChoiceCount) * lh;
        DibFillBlend(state.ChoiceHighlightImage,
                     TRect{0, 0, kCanvasWidth, int(std::min<int64_t>(tintBottom, kCanvasHeight))},
                     state.Header().ChoiceHighlightColor, 40);

        TAntiAliasTextout& renderer = state.TextRenderer;
        // A band starts lh/8 above its row and spans the glyph height plus lh/4, so with glyph
        // height 24 and lh 32 it covers 32 rows starting 4 above the row.
        const int bandHeight = state.GlyphSize.Height + lh / 4;
        for (int i = 0; i < form.ChoiceCount; ++i) {
            const std::string& caption = form.ChoiceCaptions[size_t(i)];
            const int y = area.Top + lh * i;
            // Each caption goes into both pictures with the same font and colour, one character at
            // a time, advancing x by each measured width.
            for (TImage* image : {&state.NextFrameImage, &state.ChoiceHighlightImage}) {
                renderer.Target = image;
                renderer.TextColor = state.Header().DefaultTextColor;
                renderer.Font = FontOf(state.Session.DefaultFont);
                int x = area.Left + 8;
                for (size_t p = 0; p < caption.size();) {
                    const size_t length = platform::CharLength(caption, p);
                    const std::string_view ch = std::string_view(caption).substr(p, length);
                    renderer.TextOut(x, y, ch);
                    x += renderer.MeasureText(ch).Width;
                    p += length;
                }
                // The plain picture is what reaches the screen, so the menu first appears with no
                // row highlighted.
                CopyBand(state, state.NextFrameImage, y - lh / 8, bandHeight);
                form.PresentRect(TRect{0, y - lh / 8, kCanvasWidth, y - lh / 8 + bandHeight});
            }
        }
        form.Application.Display().SetCursor(platform::CursorKind::Default);
        return true;
    }

    // Measures a glyph for the line height, builds the menu on the first call, then maps the mouse
    // or keyboard row to a choice, repaints only changed bands and consumes a pending click.
    static void FollowMenuLinks(TMainForm& form, const CNovelItem& item) {
        TRunCommon& state = form.State;
        state.TextRenderer.AntiAlias = state.Header().TextAntiAlias != 0;
        state.GlyphSize = state.TextRenderer.MeasureText(Cp932("あ"));
        const int lh = LineHeightOf(state.GlyphSize);
        if (!form.ChoicesBuilt && !BuildChoices(form, item, lh)) {
            return;
        }

        // Row is (lh/6 + mouse Y - Top) / lh; with lh 30, Top 100 and mouse Y 125 that is 30/30 =
        // 1. Above the area the numerator is negative and 65535/lh gives a row past any choice, so
        // nothing highlights.
        const int64_t numerator = int64_t(lh / 6) + state.MousePosition.Y - state.TextArea.Top;
        const int32_t mouseRow =
            numerator < 0 ? 65535 / lh : int32_t(std::min<int64_t>(numerator / lh, INT32_MAX));
        // While KeyHighlight is on, the keyboard row overrides the mouse.
        const int32_t row = form.KeyHighlight ? form.KeyRow : mouseRow;
        if (row != form.HoverChoice) {
            for (int i = 0; i < form.ChoiceCount; ++i) {
                // A HoverChoice of -1, as left by BuildChoices, repaints every band; otherwise
                // only the old and the new row are copied.
                if (form.HoverChoice < 0 || i == form.HoverChoice || i == row) {
                    const TImage& source =
                        i == row ? state.ChoiceHighlightImage : state.NextFrameImage;
                    CopyBand(state, source, state.TextArea.Top + lh * i - lh / 8,
                             state.GlyphSize.Height + lh / 4 + 1);
                }
            }
            form.PresentScreen();
            form.HoverChoice = row;
        }

        TPendingClick& click = state.PendingClick;
        // The timer stays paused while the system menu is shown, resuming when pause goes out of
        // scope.
        if (click.Pending && click.Button == uint8_t(ui::MouseButton::Right)) {
            click.Pending = false;
            TTimerPause pause(form);
            form.Services->ShowSystemMenu();
            return;
        }
        // KeyPick is cleared either way, so one key press picks at most once, and only while a row
        // is highlighted by key.
        const bool keyPick = form.KeyPick && form.KeyHighlight;
        form.KeyPick = false;
        if (keyPick) {
            click = TPendingClick{true, 0, 0, uint8_t(ui::MouseButton::Left)};
        }
        if (row < 0 || row >= form.ChoiceCount || !click.Pending ||
            click.Button != uint8_t(ui::MouseButton::Left)) {
            // Space and Enter click at the top, outside every row: they choose nothing.
            click.Pending = false;
            return;
        }
        click.Pending = false;
        form.KeyHighlight = false;
        // ChoiceTargets at a row below ChoiceCount was checked non-negative when the menu was
        // built.
        state.CurrentItem = form.ChoiceTargets[size_t(row)];
        state.TextCursor = TTextCursor{1, 0};
        form.SetRunMode(RmTyping);
        // The next frame is rebuilt from background and sprites, so the new page starts without
        // the menu captions.
        state.NextFrameImage.Assign(state.BackgroundImage);
        state.SpriteLayer.Draw(state.NextFrameImage);
        form.PresentPage();
        form.PresentScreen();
    }

    // The first qualifying link from the end wins even if its target is missing, in which case no
    // earlier link is tried and the reader goes to the title.
    static void FollowAutomaticLink(TMainForm& form, const CNovelItem& item) {
        TRunCommon& state = form.State;
        // From the last link: authors put the most specific condition last.
        int32_t target = -1;
        for (int i = kLinkCount - 1; i >= 0; --i) {
            const TNovelLink& link = item.Links[size_t(i)];
            if (LinkQualifies(link, state.Counters())) {
                target = state.Items().IndexOf(link.Target);
                break;
            }
        }
        // CurrentItem becomes -1 on failure as well.
        state.CurrentItem = target;
        if (target < 0) {
            form.Application.Messages().Show(Cp932("リンク先が見つかりません。"),
                                             Cp932("自動リンク"), platform::MsgIcon::Error,
                                             platform::MsgButtons::Ok);
            form.SetRunMode(RmTitle);
        } else {
            state.TextCursor = TTextCursor{1, 0};
            form.SetRunMode(RmTyping);
        }
        form.PresentPage();
        form.PresentScreen();
    }
};

// ----- Typing -----

void TMainForm::TypeCharacters(int n) {
    // Column is a 1-based byte position and Line is 0-based. A call types up to n characters but
    // returns early after a command, an empty line, "@", a trailing ";" or a full page, so it may
    // type fewer.
    const TRect& area = State.TextArea;
    int typed = 0;
    while (typed < n) {
        const CNovelItem* item = CurrentItemOrNull();
        TTextCursor& cursor = State.TextCursor;
        // A cursor from a bookmark of another scenario may point anywhere.
        cursor.Line = std::max(cursor.Line, 0);
        cursor.Column = std::max(cursor.Column, 1);
        // Past the last line, the item's links take over.
        if (item == nullptr || size_t(cursor.Line) >= item->Lines.size()) {
            SetRunMode(RmLinks);
            return;
        }
        const std::string& line = item->Lines[size_t(cursor.Line)];
        // An empty line ends this call without typing anything.
        if (line.empty()) {
            cursor = TTextCursor{1, cursor.Line + 1};
            return;
        }
        if (size_t(cursor.Column) > line.size()) {
            cursor = TTextCursor{1, cursor.Line + 1};
            continue;
        }
        // The cursor moves past the command line before it runs, and nothing here touches the
        // cursor afterwards, so a command that sets the cursor itself is not undone.
        if (cursor.Column == 1 && line[0] == '.') {
            TCommandWords words = ParseCommandLine(line);
            cursor.Line += 1;
            ExecuteCommand(std::move(words));
            return;
        }

        // CharLength gives the byte length of the character at start, so a two-byte character at
        // column 3 takes bytes 2 and 3 and moves the column to 5.
        const size_t start = size_t(cursor.Column) - 1;
        const size_t length = platform::CharLength(line, start);
        const std::string ch = line.substr(start, length);
        cursor.Column += int32_t(length);
        const bool lineEnded = size_t(cursor.Column) > line.size();
        ++typed;

        // "@" counts as typed but is not drawn; PageFull stays false so the click continues on the
        // same page.
        if (ch == "@") {
            PageFull = false;
            SetRunMode(RmClickWait);
            return;
        }
        // A ";" ending its line is not drawn and moves the cursor on without moving the pen down,
        // so the next line continues on the same screen row; a ";" elsewhere is typed as text.
        if (ch == ";" && lineEnded) {
            cursor = TTextCursor{1, cursor.Line + 1};
            return;
        }

        TAntiAliasTextout& renderer = State.TextRenderer;
        renderer.Target = &State.ScreenImage;
        renderer.AntiAlias = State.Header().TextAntiAlias != 0;
        State.GlyphSize = renderer.MeasureText(ch);
        const int lh = LineHeightOf(State.GlyphSize);
        TPoint& pen = State.PenPosition;

        // A line wraps when half of the glyph would pass area.Right; line-head characters skip
        // this check and hang past the margin.
        if (!IsLineHeadCharacter(ch) && int64_t(pen.X) + State.GlyphSize.Width / 2 > area.Right) {
            // The page is full when another line would not fit: with Bottom 400 and lh 30, pen.Y
            // 350 gives 410, which is not below 400.
            if (int64_t(pen.Y) + 2 * int64_t(lh) >= area.Bottom) {
                // Typed again as the first character of the next page.
                cursor.Column -= int32_t(length);
                PageFull = true;
                SetRunMode(RmClickWait);
                return;
            }
            pen = TPoint{area.Left, pen.Y + lh};
        }

        renderer.TextOut(pen.X, pen.Y, ch);
        // History keeps each character with its font, colour and row.
        State.History.Typed(ch, renderer.Font, renderer.TextColor, pen.Y);
        PresentRect(
            TRect{pen.X, pen.Y, pen.X + State.GlyphSize.Width + 2, pen.Y + State.GlyphSize.Height});
        // Line-head characters may hang on without end in a damaged scenario; the pen stays
        // far off the picture instead of wrapping around.
        pen.X = int32_t(std::min<int64_t>(int64_t(pen.X) + State.GlyphSize.Width, INT32_MAX / 2));

        if (lineEnded) {
            cursor = TTextCursor{1, cursor.Line + 1};
            if (int64_t(pen.Y) + 2 * int64_t(lh) >= area.Bottom) {
                PageFull = true;
                SetRunMode(RmClickWait);
                return;
            }
            pen = TPoint{area.Left, pen.Y + lh};
        }
    }
}

// ----- Click wait -----

void TMainForm::WaitForClick() {
    const TRect& area = State.TextArea;
    TPoint& pen = State.PenPosition;
    // Erasing, blinking and presenting below all use the marker rectangle at the pen.
    State.GlyphSize.Width = kMarkSize;
    // Erases the previous marker frame.
    DibCopyRect(State.NextFrameImage, State.ScreenImage,
                InclusiveRect(pen.X, pen.Y, kMarkSize, kMarkRectHeight));

    TPendingClick& click = State.PendingClick;
    bool pending = click.Pending;
    uint8_t button = click.Button;
    if (SkipMode) {
        pending = true;
        button = uint8_t(ui::MouseButton::Left);
    } else {
        // This restores the normal speed after StartFastForward set the interval to 1.
        SetTimerInterval(NormalTimerInterval);
    }

    if (pending) {
        click.Pending = false;
        if (button == uint8_t(ui::MouseButton::Right)) {
            TTimerPause pause(*this);
            Services->ShowSystemMenu();
            return;
        }
        // Set directly rather than through SetRunMode, so that a font chosen by a command lasts.
        State.RunMode = RmTyping;
        TTextCursor& cursor = State.TextCursor;
        const CNovelItem* item = CurrentItemOrNull();
        const size_t lineLength =
            item != nullptr && cursor.Line >= 0 && size_t(cursor.Line) < item->Lines.size()
                ? item->Lines[size_t(cursor.Line)].size()
                : 0;
        // The cursor is past its line's end when "@" was the last character: "ab@" has length 3
        // and leaves column 4.
        if (int64_t(lineLength) < int64_t(cursor.Column)) {
            // The "@" ended its line: the line break it stood in front of still belongs here.
            // A line past the item (a damaged bookmark) may sit at the very end of the range.
            cursor = TTextCursor{1, cursor.Line < INT32_MAX ? cursor.Line + 1 : cursor.Line};
            const int lh = LineHeightOf(State.GlyphSize);
            if (int64_t(pen.Y) + 2 * int64_t(lh) >= area.Bottom) {
                PageFull = true;
            } else {
                pen = TPoint{area.Left, pen.Y + lh};
            }
        }
        if (PageFull) {
            Yield();
            // A full page is cleared and typing starts again at the area's top.
            PresentPage();
            PresentScreen();
        }
    } else {
        // The frame flips every 250/interval ticks, at least one: an interval of 50 gives 5 ticks
        // per frame, alternating 0 and 1.
        const int interval = std::max(1, TimerInterval());
        const uint32_t k = uint32_t(std::max(1, 250 / interval));
        DrawClickMark(State.ScreenImage, pen.X + 1, pen.Y + 3, int((State.TickTotal / k) & 1u));
    }
    PresentRect(TRect{pen.X, pen.Y, pen.X + kMarkSize, pen.Y + kMarkRectHeight});
}

// Only 24-bit pictures are drawn on; pure white pixels are skipped as transparent, and rows or
// columns outside the marker picture, the target or the canvas are clipped.
void TMainForm::DrawClickMark(TImage& target, int x, int y, int frame) {
    const TImage& marks = State.ClickMarkImage;
    if (marks.PixelFormat() != TPixelFormat::Pf24bit ||
        target.PixelFormat() != TPixelFormat::Pf24bit) {
        return;
    }
    const int64_t sourceLeft = int64_t(kMarkSize) * frame;
    for (int i = 0; i < kMarkSize; ++i) {
        const int64_t ty = int64_t(y) + i;
        if (i >= marks.Height() || ty < 0 || ty >= std::min(target.Height(), kCanvasHeight)) {
            continue;
        }
        for (int j = 0; j < kMarkSize; ++j) {
            const int64_t sx = sourceLeft + j, tx = int64_t(x) + j;
            if (sx < 0 || sx >= marks.Width() || tx < 0 ||
                tx >= std::min(target.Width(), kCanvasWidth)) {
                continue;
            }
            const TColor c = marks.Pixel(int(sx), i);
            if (c != 0xFFFFFF) {
                target.SetPixel(int(tx), int(ty), c);
            }
        }
    }
}

// ----- Links -----

void TMainForm::FollowLinks() {
    const CNovelItem* item = CurrentItemOrNull();
    // No item yields 0xFF, which reaches the default case.
    const uint8_t kind = item != nullptr ? item->LinkKind : uint8_t(0xFF);
    switch (kind) {
        case LinkMenu:
            TLinkSteps::FollowMenuLinks(*this, *item);
            return;
        case LinkAuto:
            TLinkSteps::FollowAutomaticLink(*this, *item);
            return;
        case LinkEnding:
            // PageNumber -1 marks a finished reading: a bookmark taken now carries it, and
            // RestoreReadingPosition starts over from it with the persistent counters kept.
            if (State.Header().BookmarkMode == BmTitleAndEnding) {
                PresentPage();
                PresentScreen();
                State.PageNumber = -1;
                TTimerPause pause(*this);
                Services->ShowBookmarkScreen(Cp932("しおりに記録"), true);
            }
            SetRunMode(RmTitle);
            return;
        default:
            // Waiting here would leave the reader with nothing to click: end as an ending does.
            SetRunMode(RmTitle);
            PresentPage();
            PresentScreen();
            return;
    }
}

}  // namespace tavri
