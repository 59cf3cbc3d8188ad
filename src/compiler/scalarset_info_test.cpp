// The scalarset tables: filled by hand, and filled by the compiler from models that declare
// scalarset-indexed processes, arrays, clocks and variables of a scalarset type.
#include "compiler/scalarset_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler_test_support.h"
#include "language/kinds.h"

namespace compiler_test {
namespace {

// Builds a named scalar type as the info class expects it: a label around a range. Size 3 gives
// the bounds 0 and 2, from which the class computes 3 again.
QELT::type_t scalarType(const std::string& name, int32_t size) {
  const QELT::type_t range = QELT::type_t::createRange(
      QELT::type_t::createPrimitive(QELT::SCALAR), QELT::expression_t::createConstant(0),
      QELT::expression_t::createConstant(size - 1));
  return QELT::type_t::createLabel(range, name);
}

// Stands in for the compiler's evaluator; it suffices because the bounds built above are plain
// constants.
int32_t constantValue(const QELT::expression_t& e) { return e.getValue(); }

// Drives the recorder by hand, in the order of calls the compiler would use for a scalarset array
// inside an ordinary one.
TEST(ScalarsetInfo, CellsOfAScalarsetArrayBecomeElements) {
  ScalarsetInfo info(constantValue);
  EXPECT_TRUE(info.empty());
  const QELT::type_t s = scalarType("S", 3);
  info.beginArray(QELT::type_t::createPrimitive(QELT::INT));  // an ordinary outer dimension
  info.enterCell(0);
  info.beginArray(s);
  for (int32_t i = 0; i < 3; ++i) {
    info.enterCell(i);
    // Processes count from 10 and clocks from 1, so a mix-up of the two lists or of the elements
    // would show in the values.
    info.addProcess(10 + i);
    info.addClock(1 + i);
    info.leaveCell();
  }
  // Closing the inner dimension files the three cells. The outer one has collected the same
  // declarations under its cell 0, and they must vanish when it closes, or the counts below would
  // differ.
  info.endArray();
  info.leaveCell();
  info.endArray();
  ASSERT_FALSE(info.empty());
  ASSERT_EQ(info.getScalarsets().size(), 1u);
  const ScalarsetInfo::Scalarset& set = info.getScalarsets().front();
  EXPECT_EQ(set.size, 3);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(set.elements[i].id, i);
    EXPECT_EQ(set.elements[i].processes, std::vector<int32_t>{10 + i});
    EXPECT_EQ(set.elements[i].clocks, std::vector<int32_t>{1 + i});
  }
  // The same name under prefixes is the same scalarset; another name is another one.
  const QELT::type_t constS =
      QELT::type_t::createPrefix(QELT::type_t::createPrefix(s, QELT::CONSTANT), QELT::REF);
  EXPECT_TRUE(ScalarsetInfo::sameScalarsetType(s, constS));
  // Comparing addresses shows that the existing record was returned and no second one with equal
  // content was made.
  EXPECT_EQ(&info.findOrAddScalarset(constS), &set);
  EXPECT_FALSE(ScalarsetInfo::sameScalarsetType(s, scalarType("T", 3)));
  // The comparison above only looked at T and recorded nothing, so this call creates the record,
  // with the size 2 given here. New records are appended, which is why it is found at the back.
  info.findOrAddScalarset(scalarType("T", 2));
  EXPECT_EQ(info.getScalarsets().size(), 2u);
  EXPECT_EQ(info.getScalarsets().back().elements.size(), 2u);
}

std::vector<std::string> namesOf(const std::vector<Variable*>& variables) {
  std::vector<std::string> names;
  for (Variable* v : variables) names.push_back(v->getName());
  return names;
}

// A clock number is not a variable index: it selects an entry of the system's clock table, and
// that entry gives the variable that carries the name. A number outside the table throws.
std::vector<std::string> clockNames(System& system, const std::vector<int32_t>& clocks) {
  std::vector<std::string> names;
  for (int32_t c : clocks) {
    names.push_back(system.getVariable(system.getClockVariableIndices().at(c))->getName());
  }
  return names;
}

// Arrays, a clock array, a process set and a named integer range are all present, yet none is a
// scalar type, so no record may appear.
TEST(ScalarsetInfo, ModelsWithoutScalarsetsHaveNone) {
  CompiledModel model("int a[3]; clock x[2]; bool b[2]; typedef int[0,2] id_t; id_t v;", false,
                      "process P(const int[0,1] i) { clock y; state s; init s; }\nsystem P;\n");
  model.compiler->compile();
  EXPECT_FALSE(model.compiler->hasScalarsets());
  EXPECT_TRUE(model.compiler->getScalarsetInfo().empty());
}

// Element i of the process set gets the process P(i), its clock and its local variable; each
// scalarset-indexed global gives element i its cells of index i, in declaration order.
TEST(ScalarsetInfo, CompiledDeclarationsFileTheirCellsUnderTheElements) {
  // The arrays put the scalarset in different places. In m it is the outer dimension, so both
  // inner cells belong to one element; in n it is the inner one, so element 1 gets n[0][1] and
  // n[1][1]. The declarations fixed and plain are indexed by integers and last is no array, so
  // none of them may turn up under an element.
  const char* declarations = R"(
typedef scalar[3] id_t;
typedef struct { int a; bool f; } pair_t;
int sv[id_t];
bool flags[id_t];
pair_t rs[id_t];
int m[id_t][2];
int n[2][id_t];
meta int scratch[id_t];
const int fixed[3] = {1, 2, 3};
id_t last;
clock x[id_t];
int plain[2];
)";
  CompiledModel model(declarations, false,
                      "process P(const id_t i) { clock y; int[0,3] v; state s; init s; }\n"
                      "system P;\n");
  model.compiler->compile();
  ASSERT_TRUE(model.compiler->hasScalarsets());
  const ScalarsetInfo& info = model.compiler->getScalarsetInfo();
  ASSERT_EQ(info.getScalarsets().size(), 1u);
  const ScalarsetInfo::Scalarset& set = info.getScalarsets().front();
  EXPECT_EQ(set.size, 3);
  EXPECT_EQ(namesOf(set.dataVariables), std::vector<std::string>{"last"});
  System& system = model.compiler->getSystem();
  ASSERT_EQ(set.elements.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ScalarsetInfo::Element& e = set.elements[static_cast<size_t>(i)];
    const std::string k = "[" + std::to_string(i) + "]";
    EXPECT_EQ(e.id, i);
    // The whole vector is compared, order included, since exchanging two elements pairs their
    // variables by position. The struct array contributes its fields a and f one after the other,
    // and the process's local variable comes after the globals.
    EXPECT_EQ(e.variables, (std::vector<Variable*>{
                               model.variable("sv" + k), model.variable("flags" + k),
                               model.variable("rs" + k + ".a"), model.variable("rs" + k + ".f"),
                               model.variable("m" + k + "[0]"), model.variable("m" + k + "[1]"),
                               model.variable("n[0]" + k), model.variable("n[1]" + k),
                               model.variable("P(" + std::to_string(i) + ").v")}));
    // The global clock precedes the local one, as with the variables.
    EXPECT_EQ(clockNames(system, e.clocks),
              (std::vector<std::string>{"x" + k, "P(" + std::to_string(i) + ").y"}));
    // Asserted rather than expected, because the next line reads the first entry.
    ASSERT_EQ(e.processes.size(), 1u);
    EXPECT_EQ(system.getProcesses().at(static_cast<size_t>(e.processes[0]))->getName(),
              "P(" + std::to_string(i) + ")");
  }
}

// Two process sets over one scalarset and a nested one over two: the same type name is one
// scalarset, and in a nested set each process belongs to the element of its own level.
TEST(ScalarsetInfo, ProcessSetsOfSeveralLevelsAndTemplates) {
  // P has one parameter and Q two, which makes 2 + 2 * 3 = 8 processes over two scalarsets.
  CompiledModel model("typedef scalar[2] a_t;\ntypedef scalar[3] b_t;\n", false,
                      "process P(const a_t i) { state s; init s; }\n"
                      "process Q(const a_t i, const b_t j) { state s; init s; }\n"
                      "system P, Q;\n");
  model.compiler->compile();
  const std::list<ScalarsetInfo::Scalarset>& sets =
      model.compiler->getScalarsetInfo().getScalarsets();
  // Only two records, although a_t indexes both P and the outer level of Q.
  ASSERT_EQ(sets.size(), 2u);
  System& system = model.compiler->getSystem();
  const auto processNames = [&](const ScalarsetInfo::Element& e) {
    std::vector<std::string> names;
    for (int32_t p : e.processes)
      names.push_back(system.getProcesses().at(static_cast<size_t>(p))->getName());
    return names;
  };
  // Records stand in the order of their first use: P opens a_t before Q brings in b_t.
  const ScalarsetInfo::Scalarset& a = sets.front();
  const ScalarsetInfo::Scalarset& b = sets.back();
  EXPECT_EQ(a.size, 2);
  EXPECT_EQ(b.size, 3);
  // Element 0 gets P(0) and then the three Q processes whose first argument is 0, since the outer
  // cell stays entered while the inner dimension runs through its values.
  EXPECT_EQ(processNames(a.elements[0]),
            (std::vector<std::string>{"P(0)", "Q(0,0)", "Q(0,1)", "Q(0,2)"}));
  EXPECT_EQ(processNames(a.elements[1]),
            (std::vector<std::string>{"P(1)", "Q(1,0)", "Q(1,1)", "Q(1,2)"}));
  // The inner dimension closes once for each value of i, so element 2 is filled in two steps:
  // first Q(0,2), then Q(1,2).
  EXPECT_EQ(processNames(b.elements[2]), (std::vector<std::string>{"Q(0,2)", "Q(1,2)"}));
}

}  // namespace
}  // namespace compiler_test
