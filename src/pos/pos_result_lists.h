// The results of the POS search window: the brief list (matches, date lines,
// report headings) and the details list (transaction text lines), each a list
// of nodes, and the lines the two list boxes show. Every shown line names
// its node explicitly (or none, for a message line), so a selection always
// finds the node it shows. No window is involved.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "pos/pos_result.h"

namespace nw {

struct PosNode {
    PosResult record;  // date and heading nodes hold zeros (a heading keeps its device)
    std::string text;  // the line shown
};

struct PosListLine {
    std::string text;
    int node = -1;  // index into the list's nodes; -1 for a message line
};

class PosResultLists {
public:
    // A new request or the close: both node lists and both views emptied.
    void Clear();
    // Another day chosen: the views emptied, the nodes kept.
    void EmptyLines();
    // The searched day chosen again: every node listed once more, in order.
    void Relist();
    // Whether the views show the nodes (new nodes are shown as they come).
    bool showing() const { return showing_; }

    // One batch of a search answer, appended.
    void ShowSearchResults(std::span<const PosResult> batch);
    // One batch of a report answer, appended.
    void ShowReportResults(std::span<const PosResult> batch);

    // A selection of a brief line. In a report the details view is replaced
    // by one line about the match; in a search the first details line with
    // the same time is selected. Returns that details line (-1 none).
    int SelectBrief(int line, bool reportDisplay);

    const std::vector<PosNode> &briefNodes() const { return brief_; }
    const std::vector<PosNode> &detailsNodes() const { return details_; }
    const std::vector<PosListLine> &briefLines() const { return briefLines_; }
    const std::vector<PosListLine> &detailsLines() const { return detailsLines_; }
    // The node a line shows; null for a message line or a line out of range.
    const PosNode *briefNodeAt(int line) const { return NodeAt(brief_, briefLines_, line); }
    const PosNode *detailsNodeAt(int line) const { return NodeAt(details_, detailsLines_, line); }
    std::vector<std::string> briefTexts() const { return Texts(briefLines_); }
    std::vector<std::string> detailsTexts() const { return Texts(detailsLines_); }

private:
    static const PosNode *NodeAt(const std::vector<PosNode> &nodes, const std::vector<PosListLine> &lines,
                                 int line);
    static std::vector<std::string> Texts(const std::vector<PosListLine> &lines);
    void AddBrief(const PosResult &r, std::string text);
    void AddDateNode(const PosResult &r);
    void AddBriefMessage(const char *text);

    std::vector<PosNode> brief_, details_;
    std::vector<PosListLine> briefLines_, detailsLines_;
    bool showing_ = true;
};

}  // namespace nw
