/*
 * Finds the names a mistyped word was most likely meant to be and phrases them as one "did you
 * mean" sentence. NearestNames strips a leading "--" from the word and from each candidate. It
 * scores each candidate with Edits, or with a prefix shortcut, and keeps only the candidates tied
 * at the lowest score within the allowance. DidYouMean joins that list, quoting commands and
 * leaving options bare.
 */
#include "cli/CliSuggest.h"

#include <algorithm>

namespace vx {

namespace {

// Only a leading "--" is dropped: "--port" gives "port", while "-p" and "port" stay as they are.
std::string Bare(const std::string& name) { return name.rfind("--", 0) == 0 ? name.substr(2) : name; }

// Edits from `a` to `b`: letters added, dropped or changed, and neighbours swapped (optimal string
// alignment distance).
std::size_t Edits(const std::string& a, const std::string& b)
{
    // d[i][j] is the edits from the first i letters of `a` to the first j of `b`; row 0 and column
    // 0 are the cost of building from or to nothing.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two swapped neighbours count as one edit, so "raed" to "read" is 1, not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::vector<std::string> NearestNames(const std::string& given, const std::vector<std::string>& candidates)
{
    const std::string word = Bare(given);
    if (word.empty())
        return {};
    const std::size_t allowed = word.size() <= 4 ? 1 : 2;
    // best starts one past the allowance so that the first near candidate sets it. For "staton" (6
    // letters, 2 allowed), a 2-edit name is kept until "station" scores 1, which clears it.
    std::size_t best = allowed + 1;
    std::vector<std::string> nearest;
    for (const std::string& candidate : candidates) {
        const std::string name = Bare(candidate);
        std::size_t edits = Edits(word, name);
        // The start of a name is as near as one edit.
        if (edits > 1 && word.size() >= 3 && name.size() > word.size() && name.compare(0, word.size(), word) == 0)
            edits = 1;
        // Worse candidates are skipped, and ties with the best are added in the order of
        // `candidates`.
        if (edits > allowed || edits > best)
            continue;
        if (edits < best) {
            best = edits;
            nearest.clear();
        }
        // A name given twice in `candidates` is listed once.
        if (std::find(nearest.begin(), nearest.end(), candidate) == nearest.end())
            nearest.push_back(candidate);
    }
    return nearest;
}

std::string DidYouMean(const std::string& given, const std::vector<std::string>& candidates)
{
    const std::vector<std::string> nearest = NearestNames(given, candidates);
    if (nearest.empty())
        return {};
    std::string text = "did you mean ";
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        const bool option = nearest[i].rfind("--", 0) == 0;
        // The first name gets no separator, the last " or ", and the others ", ". For a, b and c
        // this gives "'a', 'b' or 'c'".
        text += std::string(i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + (option ? "" : "'") + nearest[i] +
                (option ? "" : "'");
    }
    return text + "?";
}

}  // namespace vx
