/*
 * Sorts incoming POS records into brief and details nodes and keeps the lines that display them.
 * Nodes hold the data, while lines hold a copy of the text and the index of their node, so the
 * lines can be emptied and rebuilt without losing results. Batches are appended, and the last
 * brief node tells the next batch which day, device or kind it continues. While showing_ is false,
 * new nodes are stored but get no lines until Relist.
 */
#include "pos/pos_result_lists.h"

#include <cstdio>

#include "display/pos_overlay.h"
#include "pos/pos_lines.h"

namespace nw {

void PosResultLists::Clear() {
    brief_.clear();
    details_.clear();
    briefLines_.clear();
    detailsLines_.clear();
    showing_ = true;
}

void PosResultLists::EmptyLines() {
    briefLines_.clear();
    detailsLines_.clear();
    showing_ = false;
}

// Message lines have no node behind them, so they do not come back here.
void PosResultLists::Relist() {
    briefLines_.clear();
    detailsLines_.clear();
    for (size_t i = 0; i < brief_.size(); ++i) briefLines_.push_back({brief_[i].text, static_cast<int>(i)});
    for (size_t i = 0; i < details_.size(); ++i)
        detailsLines_.push_back({details_[i].text, static_cast<int>(i)});
    showing_ = true;
}

const PosNode *PosResultLists::NodeAt(const std::vector<PosNode> &nodes,
                                      const std::vector<PosListLine> &lines, int line) {
    // Both the line and its node index are checked; a message line's -1 fails the second check and
    // gives null.
    if (line < 0 || line >= static_cast<int>(lines.size())) return nullptr;
    const int node = lines[static_cast<size_t>(line)].node;
    return node >= 0 && node < static_cast<int>(nodes.size()) ? &nodes[static_cast<size_t>(node)] : nullptr;
}

std::vector<std::string> PosResultLists::Texts(const std::vector<PosListLine> &lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const PosListLine &l : lines) out.push_back(l.text);
    return out;
}

void PosResultLists::AddBrief(const PosResult &r, std::string text) {
    brief_.push_back({r, std::move(text)});
    if (showing_) briefLines_.push_back({brief_.back().text, static_cast<int>(brief_.size() - 1)});
}

void PosResultLists::AddDateNode(const PosResult &r) {
    // The record stays all zeros. Its seconds of 0 are what SelectBrief uses to tell a date line
    // from a match.
    PosResult zero;
    AddBrief(zero, FormatPosDateLine(r));
}

void PosResultLists::AddBriefMessage(const char *text) {
    if (showing_) briefLines_.push_back({text, -1});
}

void PosResultLists::ShowSearchResults(std::span<const PosResult> batch) {
    if (batch.empty()) {
        // Said once, and only when the whole answer held no record: an
        // empty last batch after results is no news.
        if (brief_.empty() && details_.empty()) AddBriefMessage(kPosNoResults);
        return;
    }
    const PosResult &first = batch.front();
    // The last brief node carries the day over from the batch before: if that ended on the 14th
    // and this one starts on the 14th, no second date line is added.
    if (first.isMatch() &&
        (brief_.empty() || PosDayOfMonth(first.seconds) != PosDayOfMonth(brief_.back().record.seconds)))
        AddDateNode(first);
    for (size_t i = 0; i < batch.size(); ++i) {
        const PosResult &r = batch[i];
        if (r.isTextLine()) {
            // A text line that comes before any brief node gets a placeholder in the brief list.
            // That list was empty, so the placeholder is node 0.
            if (brief_.empty()) {
                brief_.push_back({PosResult{}, kPosFoundNone});
                if (showing_) briefLines_.push_back({kPosFoundNone, 0});
            }
            PosNode node{r, compactPosLine(r.text.data(), kPosTextSize)};
            // The record's text is replaced by the compacted line, so the node's record and its
            // shown text agree up to the 511 characters a record can hold.
            SetPosText(node.record, node.text);
            details_.push_back(std::move(node));
            if (showing_)
                detailsLines_.push_back({details_.back().text, static_cast<int>(details_.size() - 1)});
            continue;
        }
        AddBrief(r, FormatPosResultLine(r));
        // Looking one record ahead puts the date line between two days: records of the 3rd, 3rd
        // and 4th get one after the second record.
        if (i + 1 < batch.size() && PosDayOfMonth(batch[i + 1].seconds) != PosDayOfMonth(r.seconds))
            AddDateNode(batch[i + 1]);
    }
}

void PosResultLists::ShowReportResults(std::span<const PosResult> batch) {
    if (batch.empty()) {
        AddBriefMessage(kPosNoReport);
        return;
    }
    // Grouping resumes from the last node, so a batch that goes on with the same device and kind
    // repeats no heading.
    int32_t lastDevice = brief_.empty() ? -1 : brief_.back().record.device;
    int64_t lastKind = brief_.empty() ? -1 : brief_.back().record.kind;
    for (const PosResult &r : batch) {
        if (r.device != lastDevice) {
            PosResult heading;
            heading.device = r.device;
            AddBrief(heading, PosDeviceHeading(r.device));
            lastDevice = r.device;
            // Forgetting the kind forces a new kind heading under each device: kind 2 on device 0
            // followed by kind 2 on device 1 still gets one.
            lastKind = -1;
        }
        if (r.kind != lastKind) {
            PosResult heading;
            heading.device = r.device;
            AddBrief(heading, PosKindHeading(r.kind));
            lastKind = r.kind;
        }
        AddBrief(r, FormatPosResultLine(r));
    }
}

int PosResultLists::SelectBrief(int line, bool reportDisplay) {
    const PosNode *node = briefNodeAt(line);
    if (node == nullptr) return -1;
    const PosResult &r = node->record;
    if (reportDisplay) {
        detailsLines_.clear();
        // Date lines and headings have no time, so selecting one just leaves the details view
        // empty.
        if (r.seconds == 0) return -1;
        const char *format = r.kind == kPosKindPrice    ? "  Price Match on Device %d"
                             : r.kind < kPosKindString  ? "  Flag Match on Device %d"
                             : r.kind == kPosKindString ? "  String Match on Device %d"
                                                        : nullptr;
        if (format != nullptr) {
            char text[64];
            std::snprintf(text, sizeof text, format, r.device);
            detailsLines_.push_back({text, -1});
        }
        return -1;
    }
    for (size_t i = 0; i < detailsLines_.size(); ++i) {
        const PosNode *d = detailsNodeAt(static_cast<int>(i));
        // Both parts of the time must be equal, and the first such line wins when several details
        // lines share it.
        if (d != nullptr && d->record.seconds == r.seconds && d->record.microseconds == r.microseconds)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace nw
