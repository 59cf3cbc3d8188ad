// Whole models walked by the checker: a correct model of every feature family checks without
// records, the messages of a faulty model come in walk order, and each fault of a table of faulty
// models gives its record while checking goes on to the end of the model.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "base/debug_stream_test_support.h"
#include "language/typechecker/model_test_support.h"

namespace typing_test {
namespace {

std::unique_ptr<Statement> statement(const X& e) { return std::make_unique<ExprStatement>(e.e); }

// The using-declarations make protected members of the base fixtures public. The builders in
// kBadModels are plain functions that get a ModelWalk&, not members, and could not reach
// addTemplate, system or var otherwise.
class ModelWalk : public ModelTest {
 public:
  // An array of three channels, indices 0 to 2, for the models whose fault lies in the subscript
  // rather than in the channel.
  ModelWalk() { declare("chs", type_t::createArray(prim(CHANNEL), intRange(0, 2))); }

  // An edge from and to a fresh location of the template.
  edge_t* loop(template_t* templ) {
    // The name comes from the number of locations so far: in a template without locations the
    // first loop sits on l0, the next on l1. Two loops of one template therefore share no
    // location.
    location_t* l = addLocation(templ, "l" + std::to_string(templ->states.size()));
    return addEdge(templ, l, l);
  }

  frame_t oneParameter(const std::string& name, const type_t& type) {
    frame_t params = frame_t::createFrame();
    params.addSymbol(name, type);
    return params;
  }

  using ModelTest::addEdge;
  using ModelTest::addFunction;
  using ModelTest::addLocation;
  using ModelTest::addTemplate;
  using ModelTest::body;
  using ModelTest::declareIn;
  using TypingTest::declare;
  using TypingTest::scalarSet;
  using TypingTest::system;
  using TypingTest::var;
};

TEST_F(ModelWalk, CorrectModelOfEveryFeatureFamily) {
  declare("M", prefixed(CONSTANT, prim(INT)), X(3));
  // With M = 3 this is int[0,2], so arrays over it have three elements, as many as jobsInit lists.
  // The bound is an expression over a constant, which the checker must accept as computable.
  const type_t index = type_t::createRange(prim(INT), X(0).e, (var("M") - 1).e);
  const type_t job = recordOf({plainInt(), prim(BOOL)}, {"id", "busy"});
  // The middle element names its fields in reverse, busy before id, while its neighbours are
  // positional. The check of the stored initialiser at the end of the test relies on this order.
  X jobsInit = list({{"", list({{"", 0}, {"", boolean(false)}})},
                     {"", list({{"busy", boolean(true)}, {"id", 1}})},
                     {"", list({{"", 2}, {"", boolean(false)}})}});
  const symbol_t jobs = declareIn(&system.getGlobals(), "jobs", arrayOf(job, index), jobsInit);
  declare("count", intRange(0, 3), X(0));
  // typedef int[0,M-1] id_t; id_t current = 0;
  system.getGlobals().frame.addSymbol("id_t", type_t::createTypeDef("id_t", index));
  declare("current", type_t::createLabel(index, "id_t"), X(0));
  declare("owner", scalarSet("S"));
  declare("go", type_t::createArray(prim(CHANNEL), index));
  // Index 1 selects busy, the second field of job after id. The dot node is created directly and
  // so is given its type here by hand.
  auto busy = [&](const X& which) {
    return X(expression_t::createDot(op(ARRAY, id(jobs), which).e, 1, nextPosition(), prim(BOOL)));
  };

  // int countBusy() { int n = 0; for (k : int[0,M-1]) if (jobs[k].busy) n++; return n; }
  function_t* countBusy = addFunction("countBusy", plainInt());
  const symbol_t n = addLocal(countBusy, "n", plainInt(), X(0));
  // The loop variable lives in a frame of its own, which is handed to the iteration statement
  // together with the symbol.
  frame_t iteration = frame_t::createFrame();
  const symbol_t k = iteration.addSymbol("k", index);
  body(countBusy).push(std::make_unique<IterationStatement>(
      k, iteration,
      std::make_unique<IfStatement>(busy(id(k)).e, statement(op(POST_INCREMENT, id(n))))));
  body(countBusy).push(std::make_unique<ReturnStatement>(id(n).e));
  // void release(int[0,M-1] which) { jobs[which].busy = false; count = countBusy(); }
  function_t* release = addFunction("release", prim(VOID_TYPE), {{"which", index}});
  const symbol_t which = parameter(release, 0);
  body(release).push(statement(set(busy(id(which)), boolean(false))));
  // The assignment takes its value from another function, so release depends on what countBusy
  // reads and changes as well as on its own statements.
  body(release).push(statement(set(var("count"), call(countBusy->uid))));

  // Worker(const int[0,M-1] id): idle -> work -> done (committed) -> idle.
  frame_t params = frame_t::createFrame();
  // Worker is used below both with an argument, as W0, and as a process with this parameter left
  // free. The second use needs the bounded range of index.
  const symbol_t self = params.addSymbol("id", prefixed(CONSTANT, index));
  template_t* worker = addTemplate("Worker", params);
  declareIn(worker, "local", arrayOf(plainInt(), index), X(expression_t()));
  location_t* idle = addLocation(worker, "idle");
  idle->exponentialRate = op(FRACTION, 3, 2);
  // The rate condition on y is what makes hasStopWatch() true below. The bound on x is written
  // with <= because a strict one would count as a strict invariant.
  location_t* work = addLocation(worker, "work", var("x") <= 5 && rate(var("y")) == 0);
  location_t* done = addLocation(worker, "done");
  // A location is made committed by replacing the type of its symbol after it has been added.
  done->uid.setType(prefixed(COMMITTED, prim(LOCATION)));

  edge_t* take = addEdge(worker, idle, work);
  take->select = frame_t::createFrame();
  // The select variable must be in the frame before the guard, synchronisation and update that
  // refer to it are built.
  const symbol_t e = take->select.addSymbol("e", index);
  take->guard = !busy(id(e)) && var("x") >= 1;
  // Direction 0 receives and 1 sends; the dispatcher below holds the opposite end of go, uch and
  // bch.
  take->sync = sync(op(ARRAY, var("go"), id(e)), 0);
  take->assign = comma(set(busy(id(e)), boolean(true)), set(var("x"), 0));
  take->prob = X(2);
  edge_t* finish = addEdge(worker, work, done);
  // A clock guard next to a broadcast channel is fine here because this edge sends. On a receiving
  // edge it would be what clockGuardedBroadcastReceiver() reports.
  finish->guard = var("x") >= 2;
  finish->sync = sync(var("bch"), 1);
  finish->assign = call(release->uid, {id(self)});
  edge_t* back = addEdge(worker, done, idle);
  // This edge synchronises on the urgent channel, so its guard compares integers; a clock in it
  // would bring the urgent-edge warning and break the empty warning list.
  back->guard = var("count") < var("M");
  back->sync = sync(var("uch"), 0);
  back->assign = op(POST_INCREMENT, var("count"));

  // A dispatcher that sends on every channel the workers receive on.
  template_t* dispatcher = addTemplate("Dispatcher");
  edge_t* send = loop(dispatcher);
  send->select = frame_t::createFrame();
  send->sync = sync(op(ARRAY, var("go"), id(send->select.addSymbol("w", index))), 1);
  loop(dispatcher)->sync = sync(var("uch"), 1);
  loop(dispatcher)->sync = sync(var("bch"), 0);

  // A dynamic template.
  template_t* task = system.addDynamicTemplate("Task", oneParameter("n", intRange(0, 3)));
  addLocation(task, "run", var("x") <= 10);
  loop(task)->guard = var("x") >= 1;

  // A scenario chart.
  template_t* chart = system.addTemplate("Chart", frame_t::createFrame(), false, "existential");
  // The symbol carries the new instance line as its data, and the message, condition and update
  // below name their lines through such symbols.
  const symbol_t a = chart->frame.addSymbol("A", prim(INSTANCE_LINE), chart->addInstanceLine());
  const symbol_t b = chart->frame.addSymbol("B", prim(INSTANCE_LINE), chart->addInstanceLine());
  chart->addMessage(a, b, 0, false)->label = sync(var("bch"), 1);
  chart->addCondition({a, b}, 1, false, true)->label = var("count") > 0;
  chart->addUpdate(a, 2, false)->label = set(var("count"), 0);

  // system W0 = Worker(0), Worker, Dispatcher; chan priority ch < uch; and the system-level rest.
  instance_t* w0 = system.addInstance("W0", worker, frame_t::createFrame(), {X(0).e});
  system.addProcess(*w0);
  system.addProcess(*worker);
  system.addProcess(*dispatcher);
  system.beginChanPriority(var("ch"));
  system.addChanPriority('<', var("uch"));
  // An entry with an empty expression belongs to a valid priority list too and must pass without a
  // record.
  system.addChanPriority(',', expression_t());
  system.addIODecl()->inputs = {var("ch").e};
  system.addProgressMeasure(&system.getGlobals(), var("count") > 0, var("count"));
  gantt_t gantt;
  gantt.parameters = frame_t::createFrame();
  // The predicate compares a clock and is accepted, whereas the same kind of comparison is refused
  // as a loop condition in kBadModels.
  gantt.mapping.push_back({frame_t::createFrame(), (var("x") > 1).e, X(1).e});
  system.addGanttChart(&system.getGlobals(), gantt);

  walk();
  expectErrors({});
  expectWarnings({});
  // These flags are results of the walk, so they have to be read after it. Each follows from a
  // choice above: the rate on y, the non-strict bounds, the clock-free guard on uch, the sending
  // edge on bch, and directions limited to 0 and 1.
  EXPECT_TRUE(system.hasStopWatch());
  EXPECT_FALSE(system.hasStrictInvariants());
  EXPECT_FALSE(system.urgentEdgeWithClockGuard);
  EXPECT_FALSE(system.clockGuardedBroadcastReceiver());
  EXPECT_EQ(system.syncStyle, SYNC_STYLE_IO);
  // The array of records is stored with every element in field order.
  const expression_t stored = static_cast<const variable_t*>(jobs.getData())->init;
  // Element 1 was written as busy, id, so its id value 1 was child 1. After the walk it must be
  // child 0, the place of id in the record.
  ASSERT_EQ(stored.getSize(), 3u);
  EXPECT_TRUE(stored[1][0] == jobsInit.e[1][1]);
  // countBusy reads the jobs; release changes the jobs and the count.
  EXPECT_EQ(countBusy->depends.count(jobs), 1u);
  // The comparison is exact: jobs comes from clearing busy, count from the assignment. The local
  // n, which countBusy increments, must not appear.
  EXPECT_EQ(release->changes, (std::set<symbol_t>{jobs, var("count").e.getSymbol()}));
}

// One fault is planted in each of fifteen places. Every faulty expression or type is kept in a
// variable, so its position tells the expected records apart even where the message is the same,
// as for the two guards.
TEST_F(ModelWalk, MessagesComeInWalkOrder) {
  // A clock plus a channel has no valid type, so the record is a plain type error on the sum.
  X before = var("x") + var("ch");
  system.setBeforeUpdate(before);
  X global = var("i");
  // The initialiser has the right type but reads a variable, so it fails on computability alone;
  // the double given to t1 below fails on its type instead.
  declareIn(&system.getGlobals(), "g", plainInt(), global);

  template_t* t = addTemplate("T");
  X local = dbl(1.5);
  declareIn(t, "t1", plainInt(), local);
  X invariant = var("d");
  addLocation(t, "l", invariant);
  X guard = var("d");
  loop(t)->guard = guard;

  template_t* chart = system.addTemplate("Chart", frame_t::createFrame(), false);
  const symbol_t a = chart->frame.addSymbol("A", prim(INSTANCE_LINE), chart->addInstanceLine());
  X message = var("i");
  X update = var("ch");
  X condition = var("d");
  // Conditions are added first but visited last.
  chart->addCondition({a}, 0, false, false)->label = condition;
  chart->addUpdate(a, 0, false)->label = update;
  chart->addMessage(a, a, 0, false)->label = sync(message, 1);

  template_t* dynamic = system.addDynamicTemplate("J", frame_t::createFrame());
  X dynamicGuard = var("d");
  loop(dynamic)->guard = dynamicGuard;

  // This node has no range, unlike the int[0,3] parameter of Task in the test above. The free
  // process parameter p would have no finite set of values.
  const type_t unbounded = node(INT);
  system.addProcess(*addTemplate("Ps", oneParameter("p", unbounded)));
  template_t* byRef = addTemplate("R", oneParameter("r", wrap(REF, plainInt())));
  // A literal cannot be bound to the reference parameter r, so the record falls on the argument
  // and not on the parameter.
  X argument = 5;
  system.addInstance("I", byRef, frame_t::createFrame(), {argument.e});

  X ioParameter = var("b");
  system.addIODecl()->param = {ioParameter.e};
  X measure = var("d");
  // The first expression is left empty and causes no record; the fault is the measure itself.
  system.addProgressMeasure(&system.getGlobals(), expression_t(), measure);
  gantt_t gantt;
  X predicate = var("d");
  gantt.mapping.push_back({frame_t::createFrame(), predicate.e, X(1).e});
  system.addGanttChart(&system.getGlobals(), gantt);
  X priority = var("i");
  system.beginChanPriority(priority);

  {
    // The enclosing block ends the capture right after the walk, before the expectations run.
    const base::DebugCapture dumps;  // the lines of initialisers that are not computable
    walk();
  }
  auto misuse = [](const X& e, const std::string& tail) {
    return "$Expression_of_type " + e.e.getType().toString() + " " + tail;
  };
  // The lists are compared pair by pair, so this checks the order as well as the content, and a
  // second record for one fault would fail the test by the count.
  expectErrors({
      {"$Type_error", at(before.e)},
      {"$Must_be_computable_at_compile_time", at(global.e)},
      {"$Invalid_initialiser", at(local.e)},
      {misuse(invariant, "$cannot_be_used_as_an_invariant"), at(invariant.e)},
      {misuse(guard, "$cannot_be_used_as_a_guard"), at(guard.e)},
      {"$Channel_expected", at(message.e)},
      {"$Invalid_assignment_expression", at(update.e)},
      {misuse(condition, "$cannot_be_used_as_a_condition"), at(condition.e)},
      {misuse(dynamicGuard, "$cannot_be_used_as_a_guard"), at(dynamicGuard.e)},
      {"$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar", at(unbounded)},
      {"$Incompatible_argument", at(argument.e)},
      {"$Integer_expected", at(ioParameter.e)},
      {"$Progress_measure_must_evaluate_to_a_value", at(measure.e)},
      {"$Boolean_expected", at(predicate.e)},
      {"$Channel_expected", at(priority.e)},
  });
}

// One faulty model: it adds its fault and answers the records it expects.
struct Expected {
  // The warnings default to none, so a row with an error passes a single list. A row that expects
  // just a warning passes an empty error list first.
  Expected(Records expectedErrors, Records expectedWarnings = {})
      : errors(std::move(expectedErrors)), warnings(std::move(expectedWarnings)) {}
  Records errors;
  Records warnings;
};

struct BadModel {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
  // comes through m. It is called before the walk, on a fixture without other faults.
  Expected (*build)(ModelWalk& m);
};

// GoogleTest finds this overload by argument-dependent lookup and shows the row's name; without it
// the parameter would be printed as raw bytes.
void PrintTo(const BadModel& model, std::ostream* os) { *os << model.name; }

// The type is read at the time of the call, which in kBadModels is before the walk. That suits a
// variable such as d, which has its type already, but not a comparison whose type the walk fills
// in; the first row spells out GUARD for that reason.
std::string misuse(const X& e, const std::string& tail) {
  return "$Expression_of_type " + e.e.getType().toString() + " " + tail;
}

const BadModel kBadModels[] = {
    {"equality invariant",
     [](ModelWalk& m) {
       X inv = m.var("x") == 5;
       m.addLocation(m.addTemplate("T"), "l", inv);
       // The walk gives the comparison its type; the message names it.
       return Expected{{{"$Expression_of_type " + type_t::createPrimitive(GUARD).toString() +
                             " $cannot_be_used_as_an_invariant",
                         at(inv.e)}}};
     }},
    {"two cost rates in one invariant",
     [](ModelWalk& m) {
       // The invariant gives the cost rate twice, as 1 and as 2. The record is expected at the
       // first conjunct, the harmless bound on x, and not at either rate.
       X bound = m.var("x") <= 4;
       m.addLocation(m.addTemplate("T"), "l",
                     bound && rate(m.var("c")) == 1 && rate(m.var("c")) == 2);
       return Expected{{{"$Only_one_cost_rate_is_allowed", at(bound.e)}}};
     }},
    {"urgent edge with a clock guard",
     [](ModelWalk& m) {
       edge_t* e = m.loop(m.addTemplate("T"));
       e->guard = m.var("x") >= 2;
       e->sync = sync(m.var("uch"), 1);
       return Expected{{}, {{"$Clock_guards_are_not_allowed_on_urgent_edges", at(e->sync)}}};
     }},
    {"mixed synchronisation styles",
     [](ModelWalk& m) {
       template_t* t = m.addTemplate("T");
       // The first edge, with direction 0, fixes the style as IO. Direction 2 on the next edge is
       // the CSP form, so the record falls on the second synchronisation.
       m.loop(t)->sync = sync(m.var("ch"), 0);
       edge_t* csp = m.loop(t);
       csp->sync = sync(m.var("ch"), 2);
       return Expected{{{"$CSP_and_IO_synchronisations_cannot_be_mixed", at(csp->sync)}}};
     }},
    {"initialiser not computable",
     [](ModelWalk& m) {
       // The record names the whole initialiser, the product, and not the variable inside it that
       // makes it not computable.
       X init = m.var("i") * 2;
       m.declareIn(&m.system.getGlobals(), "v", plainInt(), init);
       return Expected{{{"$Must_be_computable_at_compile_time", at(init.e)}}};
     }},
    {"clock field in a struct",
     [](ModelWalk& m) {
       const type_t clock = node(CLOCK);
       m.declare("s1", recordOf({clock}, {"c"}));
       return Expected{{{"$This_type_cannot_be_declared_const_or_meta", at(clock)}}};
     }},
    {"double field in a struct",
     [](ModelWalk& m) {
       const type_t real = node(DOUBLE);
       m.declare("s1", recordOf({plainInt(), real}, {"n", "d"}));
       return Expected{{{"$This_type_cannot_be_declared_inside_a_struct", at(real)}}};
     }},
    {"array sized by a bool",
     [](ModelWalk& m) {
       // The record belongs to the array node, although the bool size has a position of its own.
       const type_t array = arrayOf(plainInt(), node(BOOL));
       m.declare("arr", array);
       return Expected{{{"$Invalid_array_size", at(array)}}};
     }},
    {"function returning a clock",
     [](ModelWalk& m) {
       const type_t clock = node(CLOCK);
       m.addFunction("f", clock);
       return Expected{{{"$Invalid_return_type", at(clock)}}};
     }},
    {"statement without effect",
     [](ModelWalk& m) {
       // A comparison used as a statement is legal but pointless, hence a warning and an empty
       // error list.
       X idle = m.var("i") == 1;
       m.body(m.addFunction("f", prim(VOID_TYPE))).push(statement(idle));
       return Expected{{}, {{"$Expression_does_not_have_any_effect", at(idle.e)}}};
     }},
    {"loop over a clock condition",
     [](ModelWalk& m) {
       // Comparing a clock yields a guard rather than a boolean, and a loop in a function needs a
       // boolean.
       X condition = m.var("x") > 1;
       m.body(m.addFunction("f", prim(VOID_TYPE)))
           .push(std::make_unique<WhileStatement>(condition.e, std::make_unique<EmptyStatement>()));
       return Expected{{{"$Boolean_expected", at(condition.e)}}};
     }},
    {"value returned from a void function",
     [](ModelWalk& m) {
       X value = 1;
       m.body(m.addFunction("f", prim(VOID_TYPE))).push(std::make_unique<ReturnStatement>(value.e));
       return Expected{{{"$Incompatible_argument", at(value.e)}}};
     }},
    // A const int carries no range (a plain int carries its default one).
    {"process set over a const int parameter",
     [](ModelWalk& m) {
       const type_t unbounded = wrap(CONSTANT, node(INT));
       // The template itself becomes the process, so p stays free and has to range over a bounded
       // set.
       m.system.addProcess(*m.addTemplate("T", m.oneParameter("p", unbounded)));
       return Expected{
           {{"$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar", at(unbounded)}}};
     }},
    {"reference to a location as a template parameter",
     [](ModelWalk& m) {
       const type_t reference = wrap(REF, node(LOCATION));
       // No process or instance uses T: the declared parameter type is enough to raise the record.
       m.addTemplate("T", m.oneParameter("p", reference));
       return Expected{{{"$Reference_to_this_type_not_allowed", at(reference)}}};
     }},
    {"reference parameter given a constant",
     [](ModelWalk& m) {
       template_t* t = m.addTemplate("T", m.oneParameter("r", wrap(REF, plainInt())));
       X constant = 7;
       m.system.addInstance("I", t, frame_t::createFrame(), {constant.e});
       return Expected{{{"$Incompatible_argument", at(constant.e)}}};
     }},
    {"select variable of an urgent int",
     [](ModelWalk& m) {
       edge_t* e = m.loop(m.addTemplate("T"));
       e->select = frame_t::createFrame();
       const type_t urgent = wrap(URGENT, node(INT));
       e->select.addSymbol("s", urgent);
       return Expected{{{"$Prefix_urgent_only_allowed_for_locations_and_channels", at(urgent)}}};
     }},
    {"guard with a side effect",
     [](ModelWalk& m) {
       // The comparison is well typed as a guard, so the increment inside it is the sole fault.
       X guard = op(POST_INCREMENT, m.var("i")) > 1;
       m.loop(m.addTemplate("T"))->guard = guard;
       return Expected{{{"$Guard_must_be_side-effect_free", at(guard.e)}}};
     }},
    {"channel index in an IO declaration not computable",
     [](ModelWalk& m) {
       X index = m.var("j");
       // The channel array itself is accepted, so the record points at the subscript j and not at
       // the whole expression.
       m.system.addIODecl()->outputs = {op(ARRAY, m.var("chs"), index).e};
       return Expected{{{"$Must_be_computable_at_compile_time", at(index.e)}}};
     }},
    {"channel priority index not computable",
     [](ModelWalk& m) {
       X index = m.var("j");
       m.system.beginChanPriority(op(ARRAY, m.var("chs"), index));
       return Expected{{{"$Must_be_computable_at_compile_time", at(index.e)}}};
     }},
    {"message on an integer",
     [](ModelWalk& m) {
       template_t* chart = m.system.addTemplate("C", frame_t::createFrame(), false);
       // A single instance line is enough: the message below runs from the line to itself, and its
       // label is where the fault lies.
       const symbol_t a =
           chart->frame.addSymbol("A", prim(INSTANCE_LINE), chart->addInstanceLine());
       X integer = m.var("i");
       chart->addMessage(a, a, 0, false)->label = sync(integer, 1);
       return Expected{{{"$Channel_expected", at(integer.e)}}};
     }},
    {"condition of type double",
     [](ModelWalk& m) {
       template_t* chart = m.system.addTemplate("C", frame_t::createFrame(), false);
       const symbol_t a =
           chart->frame.addSymbol("A", prim(INSTANCE_LINE), chart->addInstanceLine());
       X real = m.var("d");
       chart->addCondition({a}, 0, false, false)->label = real;
       return Expected{{{misuse(real, "$cannot_be_used_as_a_condition"), at(real.e)}}};
     }},
    {"gantt predicate of type double",
     [](ModelWalk& m) {
       gantt_t gantt;
       X real = m.var("d");
       gantt.mapping.push_back({frame_t::createFrame(), real.e, X(1).e});
       m.system.addGanttChart(&m.system.getGlobals(), gantt);
       return Expected{{{"$Boolean_expected", at(real.e)}}};
     }},
};

// Joins the model helpers with the table parameter. GoogleTest builds a new fixture for each row,
// so no fault carries over to the next model.
class BadModels : public ModelWalk, public ::testing::WithParamInterface<BadModel> {};

TEST_P(BadModels, EachFaultIsRecordedAndCheckingGoesOn) {
  // The row must be built before the line below adds the closing fault: a row may add a channel
  // priority itself, and its record has to come ahead of this one.
  Expected expected = GetParam().build(*this);
  // A fault checked last of all: its record shows that the walk reached the end.
  X last = var("i");
  // Channel priorities come at the end of the walk, as the last record of MessagesComeInWalkOrder
  // shows. The expected error is therefore appended after those of the row, even if the row
  // expects none.
  system.beginChanPriority(last);
  expected.errors.emplace_back("$Channel_expected", at(last.e));

  {
    const base::DebugCapture dumps;  // the lines of initialisers that are not computable
    walk();
  }
  expectErrors(expected.errors);
  expectWarnings(expected.warnings);
}

// Adding a row to kBadModels is enough to add a test. Without a name generator the tests are
// numbered by row, so inserting in the middle shifts the numbers of later ones.
INSTANTIATE_TEST_SUITE_P(Table, BadModels, ::testing::ValuesIn(kBadModels));

}  // namespace
}  // namespace typing_test
