/*
 * Maps a word to its keyword entry by binary search over a constant table. findKeyword() first
 * turns away lengths that no keyword can have and then searches; isKeyword() adds a test of the
 * entry's syntax mask. Callers get a pointer into the table itself, which stays valid for the
 * whole run and is not theirs to free. A check at compile time keeps the order that the search
 * depends on.
 */
#include "language/parser/keywords.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "language/parser/grammar.hpp"
#include "language/parser/parser.h"

namespace QELT {

namespace {

// A mask is a union of syntaxes, and one shared bit is enough for a match: "and" belongs to all
// three, "assign" only to the two model syntaxes.
constexpr int32_t kAll = SYNTAX_OLD | SYNTAX_NEW | SYNTAX_PROPERTY;
constexpr int32_t kModels = SYNTAX_OLD | SYNTAX_NEW;
constexpr int32_t kNewAndQueries = SYNTAX_NEW | SYNTAX_PROPERTY;
constexpr int32_t kNew = SYNTAX_NEW;
constexpr int32_t kQueries = SYNTAX_PROPERTY;
// SYNTAX_PMAX is an extra mark on a query word. Pmax still matches a mask of SYNTAX_PROPERTY
// alone.
constexpr int32_t kPmax = SYNTAX_PROPERTY | SYNTAX_PMAX;
// isKeyword() does not look at SYNTAX_NEVER_KEYWORD, so there "control" counts as a keyword for a
// query mask, although the scanner reads it as a name.
constexpr int32_t kNever = SYNTAX_PROPERTY | SYNTAX_NEVER_KEYWORD;

// Sorted by word (byte order) so that lookup is a binary search.
constexpr std::array<Keyword, 81> kKeywords = {{
    {"IO", T_IO, kNew},
    {"LABELS", T_LABELS, kNew},
    {"Pmax", T_PMAX, kPmax},
    {"Pr", T_PROBA, kQueries},
    {"X", T_MITL_NEXT, kQueries},
    {"after_update", T_AFTER, kNew},
    {"and", T_KW_AND, kAll},
    {"assert", T_ASSERT, kNew},
    {"assign", T_ASSIGN, kModels},
    {"before_update", T_BEFORE, kNew},
    {"bool", T_BOOL, kModels},
    {"branch", T_BRANCH, kModels},
    {"brixsmc", T_CONTROLSMC, kNever},
    {"broadcast", T_BROADCAST, kModels},
    {"ceil", T_CEIL, kNewAndQueries},
    {"chan", T_CHAN, kModels},
    {"clock", T_CLOCK, kModels},
    {"commit", T_COMMIT, kModels},
    {"consistency", T_CONSISTENCY, kNever},
    {"const", T_CONST, kModels},
    {"control", T_CONTROL, kNever},
    {"control_t", T_CONTROL_T, kNever},
    {"cos", T_COS, kNewAndQueries},
    {"deadlock", T_DEADLOCK, kQueries},
    {"default", T_DEFAULT, kNew},
    {"do", T_DO, kNew},
    {"double", T_DOUBLE, kModels},
    {"dynamic", T_DYNAMIC, kNew},
    {"else", T_ELSE, kNew},
    {"exists", T_EXISTS, kNewAndQueries},
    {"exit", T_EXIT, kNew},
    {"exp", T_EXP, kNewAndQueries},
    {"fabs", T_FABS, kNewAndQueries},
    {"false", T_FALSE, kAll},
    {"floor", T_FLOOR, kNewAndQueries},
    {"for", T_FOR, kNew},
    {"forall", T_FORALL, kNewAndQueries},
    {"foreach", T_FOREACH, kQueries},
    {"gantt", T_GANTT, kNew},
    {"guard", T_GUARD, kModels},
    {"if", T_IF, kNew},
    {"implementation", T_IMPLEMENTATION, kNever},
    {"imply", T_KW_IMPLY, kAll},
    {"inf", T_INF, kQueries},
    {"init", T_INIT, kModels},
    {"int", T_INT, kAll},
    {"ln", T_LN, kNewAndQueries},
    {"log", T_LOG, kNewAndQueries},
    {"meta", T_META, kNew},
    {"not", T_KW_NOT, kAll},
    {"numOf", T_NUMOF, kQueries},
    {"or", T_KW_OR, kAll},
    {"pow", T_POW, kNewAndQueries},
    {"priority", T_PRIORITY, kModels},
    {"process", T_PROCESS, kModels},
    {"progress", T_PROGRESS, kNew},
    {"random", T_RANDOM, kNewAndQueries},
    {"refinement", T_REFINEMENT, kNever},
    {"return", T_RETURN, kNew},
    {"sat", T_SCENARIO, kQueries},
    {"scalar", T_SCALAR, kAll},
    {"select", T_SELECT, kNew},
    {"simulate", T_SIMULATE, kQueries},
    {"simulation", T_SIMULATION, kNever},
    {"sin", T_SIN, kNewAndQueries},
    {"spawn", T_SPAWN, kNew},
    {"specification", T_SPECIFICATION, kNever},
    {"sqrt", T_SQRT, kNewAndQueries},
    {"state", T_STATE, kModels},
    {"struct", T_STRUCT, kNew},
    {"sum", T_SUM, kNewAndQueries},
    {"sup", T_SUP, kQueries},
    {"sync", T_SYNC, kModels},
    {"system", T_SYSTEM, kAll},
    {"trans", T_TRANS, kModels},
    {"true", T_TRUE, kAll},
    {"typedef", T_TYPEDEF, kNew},
    {"urgent", T_URGENT, kModels},
    {"void", T_VOID, kModels},
    {"while", T_WHILE, kNew},
    {"xor", T_KW_XOR, kNew},
}};

// The length of "implementation". A longer word added to the table needs this raised, or
// findKeyword() turns it away before searching; no compile-time check covers it.
constexpr size_t kLongestKeyword = 14;

// Neighbours are compared strictly, so a duplicate word fails as well as one out of place. Byte
// order puts capitals before lower-case letters, hence "X" before "after_update", and a word
// before its extensions, hence "control" before "control_t".
constexpr bool sortedByWord() {
  for (size_t i = 1; i < kKeywords.size(); ++i) {
    if (!(std::string_view(kKeywords[i - 1].word) < std::string_view(kKeywords[i].word)))
      return false;
  }
  return true;
}
static_assert(sortedByWord(), "the keyword table must stay sorted for binary search");

}  // namespace

// The word needs no terminating zero, since only its first length bytes are read.
const Keyword* findKeyword(const char* word, size_t length) {
  if (length == 0 || length > kLongestKeyword) return nullptr;
  std::string_view key(word, length);
  // Gives the first entry not less than the key, which need not be the key: "Int" lands on
  // "LABELS", and the comparison below rejects it. The end has to be tested before that, because a
  // word such as "zone" sorts after the last entry.
  auto it = std::lower_bound(
      kKeywords.begin(), kKeywords.end(), key,
      [](const Keyword& k, std::string_view w) { return std::string_view(k.word) < w; });
  if (it == kKeywords.end() || std::string_view(it->word) != key) return nullptr;
  return &*it;
}

// False both for an unknown word and for one that belongs only to other syntaxes, such as
// "typedef" with SYNTAX_OLD.
bool isKeyword(const std::string& word, int32_t mask) {
  const Keyword* keyword = findKeyword(word.data(), word.size());
  return keyword != nullptr && (keyword->syntax & mask) != 0;
}

}  // namespace QELT
