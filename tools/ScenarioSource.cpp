// Decompiling: a scenario file written as source, and the header key table both directions use.

#include <cstdio>
#include <iterator>
#include <string>

#include "ScenarioSource.h"
#include "SourceSyntax.h"
#include "SourceText.h"

namespace tavri::tool {

namespace source_syntax {

namespace {
using H = CNovelFileHeader;

THeaderField Short(const char* name, int from, int capacity, std::string H::*m) {
    return {name, from, TFieldKind::Short, capacity, m};
}
THeaderField Int(const char* name, int from, int32_t H::*m) {
    return {name, from, TFieldKind::Int, 0, nullptr, m};
}
THeaderField Byte(const char* name, int from, uint8_t H::*m) {
    return {name, from, TFieldKind::Byte, 0, nullptr, nullptr, nullptr, m};
}
THeaderField Colour(const char* name, int from, uint32_t H::*m) {
    return {name, from, TFieldKind::Colour, 0, nullptr, nullptr, nullptr, nullptr, m};
}

// Upper bound for values with no real ceiling: the largest int32.
constexpr int64_t kNoLimit = 0x7FFFFFFF;
constexpr int64_t kWhite = 0xFFFFFF;  // colours are 0xBBGGRR; higher bytes mean nothing
constexpr const char* kOnOff = "0 off, 1 on";

}  // namespace

// Builds the table once, on the first call, and returns the same vector after that. Its order is
// the order header keys are written. from is the first version that stores a field, so a version-2
// file writes the fields marked 1 and 2 and omits those from 4, 6, 7 and 8.
const std::vector<THeaderField>& HeaderFields() {
    static const std::vector<THeaderField> fields = {
        Short("Signature", 1, 32, &H::Signature),
        Int("Version", 1, &H::Version),
        {"ReservedPoint", 1, TFieldKind::Point, 0, nullptr, &H::ReservedPointX, &H::ReservedPointY},
        Short("StartItemName", 1, 255, &H::StartItemName),
        Short("LogoImage", 1, 255, &H::LogoImage),
        Short("TitleImage", 1, 255, &H::TitleImage),
        Short("TitleMidi", 1, 255, &H::TitleMidi),
        Short("TitleBgm", 1, 255, &H::TitleBgm),
        Int("ReservedNumber", 1, &H::ReservedNumber),
        Short("ReservedText", 1, 255, &H::ReservedText),
        Byte("ReservedFlag", 1, &H::ReservedFlag),
        Short("NovelTitle", 2, 255, &H::NovelTitle),
        Short("LogoMidi", 2, 255, &H::LogoMidi),
        Short("LogoSound", 2, 255, &H::LogoSound),
        Int("TextSpeed", 2, &H::TextSpeed).Range(0, kNoLimit, "milliseconds a character"),
        Int("ReservedSpeed", 2, &H::ReservedSpeed),
        Int("DefaultTransitionParameter", 2, &H::DefaultTransitionParameter),
        Int("DefaultTransitionDuration", 2, &H::DefaultTransitionDuration)
            .Range(0, kNoLimit, "milliseconds"),
        Byte("BookmarkMode", 2, &H::BookmarkMode)
            .Range(0, 2,
                   "0 no bookmarks, 1 the system menu only, 2 also at the title and the endings"),
        Byte("ReservedMode", 2, &H::ReservedMode),
        Int("FontType", 2, &H::FontType).Range(0, 1, "0 gothic, 1 bold mincho"),
        Int("FontSize", 2, &H::FontSize).Range(0, 480, "pixels, 0 the default size"),
        Int("TextDecoration", 2, &H::TextDecoration),
        Byte("TextAntiAlias", 2, &H::TextAntiAlias).Range(0, 1, kOnOff),
        Colour("DefaultTextColor", 2, &H::DefaultTextColor).Range(0, kWhite),
        Colour("DefaultEdgeColor", 2, &H::DefaultEdgeColor).Range(0, kWhite),
        Colour("ChoiceHighlightColor", 2, &H::ChoiceHighlightColor).Range(0, kWhite),
        Colour("ReservedColor", 2, &H::ReservedColor),
        Short("DefaultTransitionName", 4, 32, &H::DefaultTransitionName),
        Short("CharTransitionName", 4, 32, &H::CharTransitionName),
        Int("CharTransitionParameter", 4, &H::CharTransitionParameter),
        Int("CharTransitionDuration", 4, &H::CharTransitionDuration)
            .Range(0, kNoLimit, "milliseconds"),
        Byte("StartWindowed", 4, &H::StartWindowed).Range(0, 1, kOnOff),
        Byte("ReservedSwitch", 4, &H::ReservedSwitch),
        Byte("Only16BitColor", 4, &H::Only16BitColor).Range(0, 1, kOnOff),
        Byte("SkipLeadingSilence", 4, &H::SkipLeadingSilence).Range(0, 1, kOnOff),
        Byte("SendGMReset", 4, &H::SendGMReset).Range(0, 1, kOnOff),
        Byte("SendGSReset", 4, &H::SendGSReset).Range(0, 1, kOnOff),
        Byte("SkipSetting", 6, &H::SkipSetting)
            .Range(0, 2, "0 no skipping, 1 to the end of the item, 2 to the next choices"),
        Byte("ReservedOption", 7, &H::ReservedOption),
        Byte("ChoiceNumbering", 8, &H::ChoiceNumbering).Range(0, 2, "0 none, 1 digits, 2 letters"),
    };
    return fields;
}

}  // namespace source_syntax

using namespace source_syntax;

namespace {

// Matches a link slot in its blank state, which is skipped entirely. Any caption, target, counter,
// condition, enabling or a threshold other than 1 makes the slot written.
bool IsDefaultDisabledLink(const TNovelLink& l) {
    return !l.Enabled && l.Caption.empty() && l.Target.empty() && !l.Conditional &&
           l.CounterName.empty() && l.Threshold == 1;
}

// Escapes with StoredToSource's Quoted rules before adding the surrounding quotes.
std::string Quote(const std::string& stored) {
    return "\"" + StoredToSource(stored, TSourceContext::Quoted) + "\"";
}

// Pads to six hex digits, so 0xFF gives "0x0000FF". A value with higher bits set prints more
// digits, and 16 bytes hold the longest.
std::string ColourText(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(colour));
    return text;
}

void AppendLinks(std::string& out, const TRawItem& item) {
    int next = 0;
    // A slot number is written only after a gap. With links in slots 0, 1 and 3 the lines begin
    // "Link = ", "Link = ", "Link 3 = ", because next stays one past the last written slot.
    for (int slot = 0; slot < kLinkCount; ++slot) {
        const TNovelLink& l = item.Links[static_cast<size_t>(slot)];
        if (IsDefaultDisabledLink(l)) {
            continue;
        }
        out += slot == next ? "Link = " : "Link " + std::to_string(slot) + " = ";
        next = slot + 1;
        if (!l.Enabled) {
            out += "disabled ";
        }
        out += Quote(l.Caption) + " -> " + Quote(l.Target);
        // The condition is written whenever it differs from the blank state. "if" or "if-off"
        // records Conditional, so a link that is not conditional still keeps its counter name and
        // threshold.
        if (l.Conditional || !l.CounterName.empty() || l.Threshold != 1) {
            out += l.Conditional ? " if " : " if-off ";
            out += Quote(l.CounterName) + " >= " + std::to_string(l.Threshold);
        }
        out += '\n';
    }
}

void AppendText(std::string& out, const std::string& text) {
    if (text.empty()) {
        return;
    }
    out += "Text:\n";
    size_t start = 0;
    for (size_t brk; (brk = text.find("\r\n", start)) != std::string::npos; start = brk + 2) {
        std::string_view piece = std::string_view(text).substr(start, brk - start);
        out += piece.empty() ? "|" : "| " + StoredToSource(piece, TSourceContext::TextLine);
        out += '\n';
    }
    if (start < text.size()) {
        out +=
            "\\ " + StoredToSource(std::string_view(text).substr(start), TSourceContext::TextLine);
        out += '\n';
    }
}

}  // namespace
// Writes the header keys, the counter table version, then each counter and each item as bracketed
// sections in file order.
std::string DecompileToSource(const TScenarioFile& file) {
    std::string out = "# Scenario source for tavri-tool (format: docs/scenario-source.md)\n\n";
    out += "[header]\n";
    const H& h = file.Header;
    for (const THeaderField& f : HeaderFields()) {
        if (h.Version < f.from) {
            continue;  // not stored in this version: the loader gives the default anyway
        }
        out += f.name;
        out += " = ";
        switch (f.kind) {
            case TFieldKind::Short:
                out += Quote(h.*f.text);
                break;
            case TFieldKind::Int:
                out += std::to_string(h.*f.number);
                break;
            case TFieldKind::Byte:
                out += std::to_string(h.*f.byte);
                break;
            case TFieldKind::Colour:
                out += ColourText(h.*f.colour);
                break;
            case TFieldKind::Point:
                out += std::to_string(h.*f.number) + ", " + std::to_string(h.*f.number2);
                break;
        }
        out += '\n';
    }
    // Kept outside the field table and written after it under its own key.
    out += std::string(kCounterTableVersionKey) + " = " + std::to_string(file.CounterTableVersion) +
           "\n";

    for (const TNovelCounter& c : file.Counters) {
        out += "\n[counter " + Quote(c.Name) + "]\n";
        out += "Value = " + std::to_string(c.Value) + "\n";
        out += "Minimum = " + std::to_string(c.Minimum) + "\n";
        out += "Maximum = " + std::to_string(c.Maximum) + "\n";
        out += "Persistent = " + std::to_string(c.PersistentFlag) + "\n";
    }

    for (const TRawItem& item : file.Items) {
        out += "\n[item " + Quote(item.Name) + "]\n";
        // Position is left out when both coordinates are 0.
        if (item.PositionX != 0 || item.PositionY != 0) {
            out += "Position = " + std::to_string(item.PositionX) + ", " +
                   std::to_string(item.PositionY) + "\n";
        }
        out += "LinkKind = ";
        // A LinkKind inside kLinkKindNames is written by name, and any other as its number, so
        // out-of-range values are kept.
        out += item.LinkKind < std::size(kLinkKindNames) ? kLinkKindNames[item.LinkKind]
                                                         : std::to_string(item.LinkKind);
        out += '\n';
        AppendLinks(out, item);
        AppendText(out, item.Text);
    }
    return out;
}

}  // namespace tavri::tool
