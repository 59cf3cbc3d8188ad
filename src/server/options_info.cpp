/*
 * Builds the XML description of the settings a client can offer, out of three constant tables.
 * Each table has its own row type and its own writer, and `optionsDocument` runs the writers in a
 * fixed order: choices, booleans, then the one parameter set. The handler sends the result after
 * its "ok" line. Nothing here reads the server state, so the answer is the same before and after a
 * "setOptions". The key "zoneFormat" is accepted there but not announced here.
 */
#include "server/options.h"

#include "server/framing.h"

#include <sstream>
#include <vector>

namespace {

struct Choice {
  const char* name;
  const char* display;
};

struct ChoiceOption {
  // The key that an option line has to carry, so it must match a key of `lookupOption` in every
  // letter: a line "Order 1" would be ignored without a refusal.
  const char* name;
  // Has to equal the `name` of one of the choices: the "27" of "hashsize" selects the choice
  // displayed as "16MB".
  const char* defaultValue;
  const char* display;
  std::vector<Choice> choices;
};

struct BooleanOption {
  const char* name;
  const char* defaultValue;
  const char* display;
};

// One number of a "statistical" line; `name` is its position in that line. The texts are written
// as they stand, so "1e-99" stays "1e-99".
struct Parameter {
  const char* name;
  const char* display;
  const char* rangeMin;
  const char* rangeMax;
  const char* defaultValue;
  const char* fracMin;
  const char* fracMax;
};

// The defaults announced here are the ones a client offers; they differ from the server's start
// values for representation, reuse and resolution.
const ChoiceOption kChoiceOptions[] = {
    {"order",
     "0",
     "m_option_searchOrder",
     {{"0", "m_option_breadthFirst"},
      {"1", "m_option_depthFirst"},
      {"2", "m_option_randomDepthFirst"}}},
    {"reduction",
     "1",
     "m_option_reduction",
     {{"0", "m_option_none"},
      {"1", "m_option_conservative"},
      {"2", "m_option_aggressive"},
      {"3", "m_option_extreme"}}},
    {"representation",
     "0",
     "m_option_representation",
     {{"0", "m_option_DBM"},
      {"1", "m_option_compact"},
      {"2", "m_option_underApproximation"},
      {"3", "m_option_overApproximation"}}},
    {"trace",
     "0",
     "m_option_trace",
     {{"0", "m_option_none"},
      {"1", "m_option_some"},
      {"2", "m_option_shortest"},
      {"3", "m_option_fastest"}}},
    {"extrapolation",
     "0",
     "m_option_extrapolation",
     {{"0", "m_option_automatic"},
      {"1", "m_option_none"},
      {"2", "m_option_difference"},
      {"3", "m_option_local"},
      {"4", "m_option_lowerUpper"}}},
    {"hashsize",
     "27",
     "m_option_hashSize",
     {{"25", "4MB"}, {"27", "16MB"}, {"29", "64MB"}, {"31", "256MB"}, {"32", "512MB"}}},
};

// The defaults are "0" or "1", both of which the flag keys accept as values.
const BooleanOption kBooleanOptions[] = {
    {"reuse", "1", "m_option_reuse"},
    {"smcparametric", "1", "m_option_smc_param"},
    {"modest", "0", "Modest"},
};

// Rows stand in the order of the values on the line, and each `name` repeats the row's index from
// 0, so a row can't be moved or inserted on its own. Rows 8 and 9 are stored as whole numbers and
// have "0" for both `fracMin` and `fracMax`; the others have "1" and "9".
const Parameter kStatisticalParameters[] = {
    {"0", "m_option_delta_minus", "1e-99", "1", "0.01", "1", "9"},
    {"1", "m_option_delta_plus", "1e-99", "1", "0.01", "1", "9"},
    {"2", "m_option_alpha", "1e-99", "1", "0.05", "1", "9"},
    {"3", "m_option_beta", "1e-99", "1", "0.05", "1", "9"},
    {"4", "m_option_epsilon", "1e-99", "1", "0.05", "1", "9"},
    {"5", "m_option_u0", "1e-99", "1e99", "0.9", "1", "9"},
    {"6", "m_option_u1", "1e-99", "1e99", "1.1", "1", "9"},
    {"7", "m_option_bucket_width", "0", "1e9", "0", "1", "9"},
    {"8", "m_option_bucket_count", "0", "2000", "0", "0", "0"},
    {"9", "m_option_resolution", "256", "20000", "1280", "0", "0"},
    {"10", "m_option_dt", "1e-10", "1e-1", "0.01", "1", "9"},
};

// The writers escape nothing, so a table text must not contain an apostrophe, an ampersand or a
// "<"; any of these would break the XML.
void writeChoiceOption(std::ostream& out, const ChoiceOption& option) {
  out << "<option name='" << option.name << "' type='choice' default='" << option.defaultValue
      << "' display='" << option.display << "'>";
  for (const Choice& choice : option.choices) {
    out << "<choice name='" << choice.name << "' display='" << choice.display << "'/>";
  }
  out << "</option>";
}

void writeBooleanOption(std::ostream& out, const BooleanOption& option) {
  out << "<option name='" << option.name << "' type='boolean' default='" << option.defaultValue
      << "' display='" << option.display << "'/>";
}

void writeStatisticalOption(std::ostream& out) {
  out << "<option name='statistical' type='parameterset' display='m_option_statistical'>";
  for (const Parameter& p : kStatisticalParameters) {
    out << "<parameter name='" << p.name << "' display='" << p.display
        << "' type='decimal' rangemin='" << p.rangeMin << "' rangemax='" << p.rangeMax
        << "' default='" << p.defaultValue << "' fracmin='" << p.fracMin << "' fracmax='"
        << p.fracMax << "'/>";
  }
  out << "</option>";
}

}  // namespace

std::string optionsDocument() {
  std::ostringstream document;
  document << "<?xml version='1.0' encoding='UTF-8'?><server>";
  for (const ChoiceOption& option : kChoiceOptions) writeChoiceOption(document, option);
  for (const BooleanOption& option : kBooleanOptions) writeBooleanOption(document, option);
  writeStatisticalOption(document);
  document << "</server>";
  return document.str();
}

void getOptionsInfo(Session& session) {
  session.out << "ok\n";
  writeTextField(session.out, optionsDocument());
}
