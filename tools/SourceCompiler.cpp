// Compiling: a scenario source read line by line into a scenario file.

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>

#include "ScenarioSource.h"
#include "SourceSyntax.h"
#include "SourceText.h"

namespace tavri::tool {

using namespace source_syntax;

ESourceError::ESourceError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message),
      file(file),
      line(line) {}

namespace {

using H = CNovelFileHeader;

// Held as int64_t so Number can compare a parsed value against any of these bounds without
// overflowing.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kUint32Max = std::numeric_limits<uint32_t>::max();

// The hyphen counts as a word character, so Word reads "if-off" whole and Number takes a leading
// minus sign as part of its token.
bool IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// ASCII-only comparison that lowers A-Z by adding 32; the size check comes first, so std::equal
// never reads past the end of b.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}
// Single-use parser: state for the current line (line_, pos_) is reset by Line, while section, key
// and link state carries over lines; it keeps references to the file name and checks, so it must
// not outlive the arguments of CompileSource.
class TCompiler {
  public:
    TCompiler(std::string_view source, const std::string& fileName, const TCompileChecks& checks)
        : source_(source), fileName_(fileName), checks_(checks) {}

    // Splits the source on '\n' and numbers lines from 1; the piece after the last newline is also
    // read, so a source ending in a newline gives one final empty line, which only closes any open
    // Text block.
    TScenarioFile Run() {
        size_t start = 0;
        for (;;) {
            size_t end = source_.find('\n', start);
            // With no newline left, npos as the length takes the rest of the source.
            std::string_view line = source_.substr(
                start, end == std::string_view::npos ? std::string_view::npos : end - start);
            ++lineNumber_;
            // Sources saved on Windows end their lines with CR LF; a BOM may open them.
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            if (lineNumber_ == 1 && line.starts_with("\xEF\xBB\xBF")) {
                line.remove_prefix(3);
            }
            Line(line);
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
        // Header checks run only when a section closes, so a source whose last section is [header]
        // needs this call to check it.
        CloseSection();
        return std::move(file_);
    }

  private:
    enum class TSection { None, Header, Counter, Item };

    // Takes an explicit line for errors that belong to an earlier key, such as the header checks
    // CloseSection makes after the section has ended.
    [[noreturn]] void FailAt(int line, const std::string& message) const {
        throw ESourceError(fileName_, line, message);
    }
    [[noreturn]] void Fail(const std::string& message) const { FailAt(lineNumber_, message); }

    // --- the current line, read left to right ---

    void SkipSpace() {
        // Only spaces and tabs count as blanks; any other character stops the skip.
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) {
            ++pos_;
        }
    }
    // A '#' after a value starts a comment, so "Value = 3 # start" reads as the end of the line;
    // String never calls this inside quotes, so '#' in a quoted string is kept.
    bool AtLineEnd() {
        SkipSpace();
        return pos_ == line_.size() || line_[pos_] == '#';
    }
    // Describes what follows pos_ for an error message (the next run of non-blank characters)
    // without moving pos_; a trailing comment counts as the line's end.
    std::string Found() {
        if (AtLineEnd()) {
            return "the line ends";
        }
        size_t end = pos_;
        while (end < line_.size() && line_[end] != ' ' && line_[end] != '\t') {
            ++end;
        }
        return "found '" + std::string(line_.substr(pos_, end - pos_)) + "'";
    }
    void ExpectLineEnd() {
        if (!AtLineEnd()) {
            Fail("unexpected '" + std::string(line_.substr(pos_)) + "' after the value");
        }
    }
    // Matches the token as a plain prefix after blanks, with no word boundary check, so "=="
    // matches "=" and leaves the second '=' for the next step to refuse.
    void Expect(std::string_view token, const std::string& where) {
        SkipSpace();
        if (!line_.substr(pos_).starts_with(token)) {
            Fail("expected '" + std::string(token) + "' " + where + ", but " + Found());
        }
        pos_ += token.size();
    }
    // May return an empty view when no word character follows; each caller checks for that itself.
    std::string_view Word() {
        SkipSpace();
        size_t start = pos_;
        while (pos_ < line_.size() && IsWordChar(line_[pos_])) {
            ++pos_;
        }
        return line_.substr(start, pos_ - start);
    }
    // There are no escapes inside the quotes: the first following '"' closes the string, and the
    // body goes through SourceToStored, whose text errors are rethrown with the current file and
    // line.
    std::string String(const std::string& what) {
        SkipSpace();
        if (pos_ >= line_.size() || line_[pos_] != '"') {
            Fail("expected a quoted " + what + ", but " + Found());
        }
        size_t close = line_.find('"', pos_ + 1);
        if (close == std::string_view::npos) {
            Fail(
                "unterminated string (no closing '\"'; a quote inside a string is written "
                "\\[22])");
        }
        std::string_view body = line_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        try {
            return SourceToStored(body);
        } catch (const ETextError& e) {
            Fail(std::string(e.what()) + " in the " + what);
        }
    }
    // The token takes every word character and '+', so "12abc" is refused whole instead of being
    // read as 12; an optional sign and a 0x or 0X prefix are accepted, e.g. "-0x10" gives digits
    // "10" in base 16, which is 16 and then -16.
    int64_t Number(int64_t low, int64_t high, const std::string& what) {
        SkipSpace();
        size_t start = pos_;
        while (pos_ < line_.size() && (IsWordChar(line_[pos_]) || line_[pos_] == '+')) {
            ++pos_;
        }
        std::string_view token = line_.substr(start, pos_ - start);
        if (token.empty()) {
            Fail("expected a number for " + what + ", but " + Found());
        }
        std::string_view digits = token;
        bool negative = digits[0] == '-';
        if (negative || digits[0] == '+') {
            digits.remove_prefix(1);
        }
        int base = 10;
        // The size check needs at least one digit after the prefix, so "0x" alone is read as
        // decimal and refused at the 'x'.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            digits.remove_prefix(2);
        }
        int64_t value = 0;
        bool tooBig = false;
        for (char c : digits) {
            int d = c >= '0' && c <= '9'                 ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
            if (d < 0) {
                Fail("bad number '" + std::string(token) + "' for " + what);
            }
            value = value * base + d;
            // Clamping at 2^40 keeps the later multiply-and-add from overflowing int64_t; the
            // tooBig flag, not the clamped value, then makes the number out of range whatever the
            // bounds.
            if (value > (int64_t{1} << 40)) {
                tooBig = true;
                value = int64_t{1} << 40;
            }
        }
        // Catches a token that is only a sign, such as "-" or "+".
        if (digits.empty()) {
            Fail("bad number '" + std::string(token) + "' for " + what);
        }
        value = negative ? -value : value;
        if (tooBig || value < low || value > high) {
            // The unsigned 32-bit range is shown in hex, since that range is only used for
            // colours.
            std::string range = high == kUint32Max
                                    ? "0..0xFFFFFFFF"
                                    : std::to_string(low) + ".." + std::to_string(high);
            Fail("number " + std::string(token) + " is out of range for " + what + " (" + range +
                 ")");
        }
        return value;
    }
    // The cast cannot change the value, because Number has already held it to the int32_t range;
    // Byte8 does the same for 0..255.
    int32_t Int32(const std::string& what) {
        return static_cast<int32_t>(Number(kInt32Min, kInt32Max, what));
    }
    uint8_t Byte8(const std::string& what) { return static_cast<uint8_t>(Number(0, 255, what)); }

    // --- lines ---

    void Line(std::string_view line) {
        // Sorts each line by its first non-blank character: blank, comment, text line ('|' or
        // '\'), section ('[') or key.
        line_ = line;
        pos_ = 0;
        SkipSpace();
        // A blank line ends an open Text block, so a text line after it is refused.
        if (pos_ == line_.size()) {
            textOpen_ = false;
            return;
        }
        char c = line_[pos_];
        if (c == '#') {
            return;  // comments may sit between text lines without ending the block
        }
        // Text lines are dispatched before textOpen_ is cleared, so each one keeps the block open
        // for the next.
        if (c == '|' || c == '\\') {
            TextLine();
            return;
        }
        textOpen_ = false;
        if (c == '[') {
            StartSection();
            return;
        }
        std::string_view key = Word();
        if (key.empty()) {
            Fail(
                "expected a key, a section such as [item \"name\"], or a comment starting "
                "with '#', but " +
                Found());
        }
        // Keys go to the handler of the current section; the None case cannot fall through,
        // because Fail never returns.
        switch (section_) {
            case TSection::None:
                Fail("'" + std::string(key) +
                     "' comes before any section; start with [header], [counter \"name\"] or "
                     "[item \"name\"]");
            case TSection::Header:
                HeaderLine(key);
                break;
            case TSection::Counter:
                CounterLine(key);
                break;
            case TSection::Item:
                ItemLine(key);
                break;
        }
    }

    // Records the first line of each key in the section, so a repeat names that line;
    // CloseSection's version and range checks use the same map.
    void MarkKey(std::string_view key) {
        auto [it, added] = keyLines_.emplace(std::string(key), lineNumber_);
        if (!added) {
            Fail("duplicate key '" + std::string(key) + "' (first given on line " +
                 std::to_string(it->second) + ")");
        }
    }

    // CloseSection must run before keyLines_ is cleared, because the header checks need the
    // header's own keys and lines; Word skips blanks, so "[ header ]" is accepted.
    void StartSection() {
        CloseSection();
        keyLines_.clear();
        ++pos_;
        std::string_view kind = Word();
        if (kind == "header") {
            // Only one [header] is allowed, while [counter] and [item] sections may repeat; a zero
            // headerLine_ means none has been seen yet.
            if (headerLine_ != 0) {
                Fail("second [header] section (the first is on line " +
                     std::to_string(headerLine_) + ")");
            }
            headerLine_ = lineNumber_;
            section_ = TSection::Header;
        } else if (kind == "counter") {
            TNovelCounter counter;
            counter.Name = String("counter name");
            file_.Counters.push_back(std::move(counter));
            section_ = TSection::Counter;
        } else if (kind == "item") {
            TRawItem item;
            item.Name = String("item name");
            // A source lists the links it has; every other slot is an unused one.
            item.Links = std::array<TNovelLink, kLinkCount>{};
            file_.Items.push_back(std::move(item));
            section_ = TSection::Item;
            // Slot tracking is per item: each item starts with no slots used and its next
            // unnumbered link in slot 0.
            linkLines_.fill(0);
            nextLink_ = 0;
        } else {
            Fail("unknown section '[" + std::string(kind) +
                 "'; expected [header], [counter \"name\"] or [item \"name\"]");
        }
        // Only "]", blanks and a comment may follow the name.
        Expect("]", "to close the section name");
        ExpectLineEnd();
    }

    void CloseSection() {
        // Only [header] has checks when it closes: playable version first, then fields newer than
        // Version, then range warnings.
        if (section_ != TSection::Header) {
            return;
        }
        CheckPlayableVersion();
        const H& h = file_.Header;
        int line = 0;
        const THeaderField* culprit = nullptr;
        for (const THeaderField& f : HeaderFields()) {
            auto it = keyLines_.find(f.name);
            if (h.Version < f.from && it != keyLines_.end() && (line == 0 || it->second < line)) {
                line = it->second;
                culprit = &f;
            }
        }
        if (culprit != nullptr) {
            FailAt(line, std::string(culprit->name) + " is not stored in a version " +
                             std::to_string(h.Version) + " scenario (it needs version " +
                             std::to_string(culprit->from) + " or later)");
        }
        WarnOutOfRange();
    }

    // Before the fields' own checks: an older version refuses newer fields, and the advice for
    // both is to change Version.
    void CheckPlayableVersion() {
        const H& h = file_.Header;
        // Without PlayableVersionOnly this check is skipped, so every version is accepted here.
        if (!checks_.PlayableVersionOnly || h.Version == kScenarioVersion) {
            return;
        }
        // The error points at the Version key if the source gives it, otherwise at the [header]
        // line.
        auto it = keyLines_.find("Version");
        FailAt(it == keyLines_.end() ? headerLine_ : it->second,
               "Version " + std::to_string(h.Version) +
                   " is refused: the player plays only version " +
                   std::to_string(kScenarioVersion) +
                   " scenarios (decompile still reads older files; set Version = 8 to compile "
                   "this one)");
    }

    // Only the values the source gives: the defaults are all in range.
    void WarnOutOfRange() {
        // Nothing is collected when no Warning callback is set.
        if (!checks_.Warning) {
            return;
        }
        const H& h = file_.Header;
        std::vector<std::pair<int, std::string>> warnings;
        for (const THeaderField& f : HeaderFields()) {
            auto it = keyLines_.find(f.name);
            if (!f.ranged || it == keyLines_.end()) {
                continue;
            }
            int64_t value = f.kind == TFieldKind::Int    ? int64_t{h.*f.number}
                            : f.kind == TFieldKind::Byte ? int64_t{h.*f.byte}
                                                         : int64_t{h.*f.colour};
            if (value >= f.low && value <= f.high) {
                continue;
            }
            auto text = [&](int64_t v) {
                if (f.kind != TFieldKind::Colour) {
                    return std::to_string(v);
                }
                char hex[24];
                std::snprintf(hex, sizeof hex, "0x%06llX", static_cast<unsigned long long>(v));
                return std::string(hex);
            };
            // A field whose upper bound is kInt32Max has only a lower bound, so its warning reads,
            // e.g., "is below 1"; colours are printed in hex with at least six digits.
            std::string range = f.high == kInt32Max
                                    ? "is below " + std::to_string(f.low)
                                    : "is outside " + text(f.low) + ".." + text(f.high);
            warnings.emplace_back(
                it->second, fileName_ + ":" + std::to_string(it->second) + ": warning: " + f.name +
                                " = " + text(value) + " " + range +
                                (f.meaning ? std::string(" (") + f.meaning + ")" : std::string()) +
                                "; it is stored as given");
        }
        // Sorting the (line, message) pairs reports warnings in source-line order, not in
        // field-table order.
        std::sort(warnings.begin(), warnings.end());
        for (const auto& [line, message] : warnings) {
            checks_.Warning(message);
        }
    }

    // Suggests a known key that differs only in letter case, e.g. "version" gets "did you mean
    // 'Version'?"; otherwise the plain message is given.
    [[noreturn]] void UnknownKey(std::string_view key, const std::string& where,
                                 const std::vector<std::string_view>& known) {
        std::string message = "unknown key '" + std::string(key) + "' in " + where;
        for (std::string_view k : known) {
            if (SameIgnoringCase(k, key)) {
                Fail(message + "; did you mean '" + std::string(k) + "'?");
            }
        }
        Fail(message);
    }

    void HeaderLine(std::string_view key) {
        H& h = file_.Header;
        // CounterTableVersion is stored on the file rather than in the header, so it is handled
        // before the field table is searched.
        if (key == kCounterTableVersionKey) {
            MarkKey(key);
            Expect("=", "after the key");
            file_.CounterTableVersion = Int32(kCounterTableVersionKey);
            ExpectLineEnd();
            return;
        }
        const auto& fields = HeaderFields();
        auto field = std::find_if(fields.begin(), fields.end(),
                                  [&](const THeaderField& f) { return key == f.name; });
        if (field == fields.end()) {
            std::vector<std::string_view> known{kCounterTableVersionKey};
            for (const THeaderField& f : fields) {
                known.push_back(f.name);
            }
            UnknownKey(key, "[header]", known);
        }
        // The key is marked only after it is known, so an unknown key never enters keyLines_.
        MarkKey(key);
        Expect("=", "after the key");
        const std::string name = field->name;
        switch (field->kind) {
            case TFieldKind::Short: {
                std::string value = String("value of " + name);
                // The limit applies to the stored cp932 bytes returned by String, not to the
                // length of the UTF-8 source.
                if (value.size() > static_cast<size_t>(field->capacity)) {
                    Fail(name + " holds at most " + std::to_string(field->capacity) +
                         " bytes of cp932 text; this value takes " + std::to_string(value.size()));
                }
                h.*field->text = std::move(value);
                break;
            }
            case TFieldKind::Int:
                h.*field->number = Int32(name);
                break;
            case TFieldKind::Byte:
                h.*field->byte = Byte8(name);
                break;
            case TFieldKind::Colour:
                h.*field->colour = static_cast<uint32_t>(Number(0, kUint32Max, name));
                break;
            // Written as "x, y", both parts being int32_t values.
            case TFieldKind::Point:
                h.*field->number = Int32(name + " x");
                Expect(",", "between x and y");
                h.*field->number2 = Int32(name + " y");
                break;
        }
        ExpectLineEnd();
    }

    void CounterLine(std::string_view key) {
        // Applies to the counter that the last [counter] line appended.
        TNovelCounter& c = file_.Counters.back();
        if (key != "Value" && key != "Minimum" && key != "Maximum" && key != "Persistent") {
            UnknownKey(key, "a [counter] section (Value, Minimum, Maximum, Persistent)",
                       {"Value", "Minimum", "Maximum", "Persistent"});
        }
        MarkKey(key);
        Expect("=", "after the key");
        if (key == "Value") {
            c.Value = Int32("Value");
        } else if (key == "Minimum") {
            c.Minimum = Int32("Minimum");
        } else if (key == "Maximum") {
            c.Maximum = Int32("Maximum");
        } else {
            c.PersistentFlag = Byte8("Persistent");
        }
        ExpectLineEnd();
    }

    void ItemLine(std::string_view key) {
        TRawItem& item = file_.Items.back();
        // Link is not passed to MarkKey, since an item may have several; its slots are tracked by
        // linkLines_ instead.
        if (key == "Link") {
            LinkLine(item);
        } else if (key == "Text") {
            MarkKey(key);
            SkipSpace();
            // "Text =" gets its own hint, because text is written as a block of lines below
            // "Text:".
            if (pos_ < line_.size() && line_[pos_] == '=') {
                Fail("write 'Text:' and put the lines below it, each starting with '| '");
            }
            Expect(":", "after Text");
            ExpectLineEnd();
            textOpen_ = true;
        } else if (key == "Position") {
            MarkKey(key);
            Expect("=", "after the key");
            item.PositionX = Int32("Position x");
            Expect(",", "between x and y");
            item.PositionY = Int32("Position y");
            ExpectLineEnd();
        } else if (key == "LinkKind") {
            MarkKey(key);
            Expect("=", "after the key");
            SkipSpace();
            // A leading digit selects the numeric form; anything else, "-1" included, is read as a
            // word and must be one of the names, whose array index is the stored value (e.g.
            // "ending" is 2).
            if (pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9') {
                item.LinkKind = Byte8("LinkKind");
            } else {
                std::string_view word = Word();
                auto it = std::find(std::begin(kLinkKindNames), std::end(kLinkKindNames), word);
                if (word.empty() || it == std::end(kLinkKindNames)) {
                    Fail("unknown link kind '" +
                         std::string(word.empty() ? line_.substr(pos_) : word) +
                         "' (menu, auto, ending or a number 0-255)");
                }
                item.LinkKind = static_cast<uint8_t>(it - std::begin(kLinkKindNames));
            }
            ExpectLineEnd();
        } else {
            UnknownKey(key, "an [item] section (Position, LinkKind, Link, Text)",
                       {"Position", "LinkKind", "Link", "Text"});
        }
    }

    // An unnumbered Link takes the slot after the previous link and a numbered one sets the slot,
    // e.g. "Link 5", "Link", "Link" fill slots 5, 6 and 7, and one more unnumbered Link is
    // refused.
    void LinkLine(TRawItem& item) {
        SkipSpace();
        int slot;
        // Anything other than '=' after Link is read as a slot number from 0 to 7.
        if (pos_ < line_.size() && line_[pos_] != '=') {
            slot = static_cast<int>(Number(0, kLinkCount - 1, "the link slot"));
        } else {
            // nextLink_ reaches 8 after slot 7 has been used.
            if (nextLink_ >= kLinkCount) {
                Fail("the item has more than 8 links (slots 0-7)");
            }
            slot = nextLink_;
        }
        int& first = linkLines_[static_cast<size_t>(slot)];
        if (first != 0) {
            Fail("link slot " + std::to_string(slot) + " given twice (first on line " +
                 std::to_string(first) + ")");
        }
        first = lineNumber_;
        nextLink_ = slot + 1;
        Expect("=", "after Link");

        TNovelLink link;
        link.Enabled = true;
        SkipSpace();
        // The value is either a quoted caption, or "disabled" alone or followed by the same
        // caption, target and condition as an enabled link.
        if (pos_ < line_.size() && line_[pos_] != '"') {
            std::string_view word = Word();
            if (word != "disabled") {
                Fail("expected a quoted caption or 'disabled' in the link, but found '" +
                     std::string(word.empty() ? line_.substr(pos_) : word) + "'");
            }
            link.Enabled = false;
        }
        // "disabled" alone leaves the caption, target and condition at their defaults.
        if (link.Enabled || !AtLineEnd()) {
            link.Caption = String("link caption");
            Expect("->", "between the link's caption and target");
            link.Target = String("link target");
            if (!AtLineEnd()) {
                std::string_view word = Word();
                if (word != "if" && word != "if-off") {
                    Fail("expected 'if' or 'if-off' after the link's target, but found '" +
                         std::string(word.empty() ? line_.substr(pos_) : word) + "'");
                }
                // "if" and "if-off" both store the counter name and threshold; they differ only in
                // the Conditional flag.
                link.Conditional = word == "if";
                link.CounterName = String("counter name");
                Expect(">=",
                       "after the counter name (a link condition is always counter >= "
                       "number)");
                link.Threshold = Int32("the link threshold");
            }
        }
        ExpectLineEnd();
        // The slot is written only after the whole line has parsed.
        item.Links[static_cast<size_t>(slot)] = std::move(link);
    }

    // A '|' line adds its content and CR LF, while a '\' line adds its content with no line break,
    // so one stored line can span several source lines.
    void TextLine() {
        if (section_ != TSection::Item) {
            Fail("text line outside an [item] section");
        }
        if (!textOpen_) {
            Fail(
                "text line outside a Text: block (a blank line or a key ends the block; write "
                "'|' alone for an empty text line)");
        }
        // pos_ points at the marker because Line has skipped the leading blanks; one space after
        // it is dropped and the rest is kept as it is, e.g. "|  a" gives " a" and a lone "|" gives
        // an empty line.
        char marker = line_[pos_++];
        std::string_view content;
        if (pos_ < line_.size()) {
            if (line_[pos_] != ' ') {
                Fail(std::string("expected a space after '") + marker + "'");
            }
            content = line_.substr(pos_ + 1);
        }
        TRawItem& item = file_.Items.back();
        try {
            // Any '#' in a text line belongs to the text, since nothing here looks for comments.
            item.Text += SourceToStored(content);
        } catch (const ETextError& e) {
            Fail(std::string(e.what()) + " in the text");
        }
        if (marker == '|') {
            item.Text += "\r\n";
        }
    }

    std::string_view source_;
    // References into CompileSource's arguments, valid for the single call that uses this
    // compiler.
    const std::string& fileName_;
    const TCompileChecks& checks_;
    TScenarioFile file_;
    int lineNumber_ = 0;
    std::string_view line_;
    size_t pos_ = 0;
    TSection section_ = TSection::None;
    int headerLine_ = 0;
    // std::less<> lets find take a const char* or string_view without building a std::string.
    std::map<std::string, int, std::less<>> keyLines_;  // keys of the current section
    bool textOpen_ = false;
    // Line of the Link that set each slot in the current item; 0 means the slot has not been
    // given.
    std::array<int, kLinkCount> linkLines_{};
    int nextLink_ = 0;
};
}  // namespace

TScenarioFile CompileSource(std::string_view utf8Source, const std::string& fileName,
                            const TCompileChecks& checks) {
    // A fresh compiler per call; any syntax error leaves as an ESourceError naming the file and
    // line.
    return TCompiler(utf8Source, fileName, checks).Run();
}
}  // namespace tavri::tool
