/*
 * Tests how a system stores its records and keeps them tied to their symbols. Each test builds its
 * own system, adds records through it or a template, and checks the links between the record, its
 * symbol in a frame and the symbol's user data, which points back at the record. A frame passed by
 * value shares its content with the caller's, so a symbol added inside a call can be seen outside
 * it. Order of calls matters, since a later symbol hides an earlier one of the same name.
 */
#include "language/system.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "language/exceptions.h"

namespace QELT {
namespace {

using E = expression_t;

type_t prim(kind_t kind) { return type_t::createPrimitive(kind); }

// A parameter frame with int parameters of the given names.
frame_t parameters(std::initializer_list<const char*> names) {
  frame_t frame = frame_t::createFrame();
  for (const char* name : names) frame.addSymbol(name, prim(INT));
  return frame;
}

TEST(System, NewSystemHoldsOnlyTheClock) {
  TimedAutomataSystem system;
  const frame_t globals = system.getGlobalFrame();
  ASSERT_EQ(globals.getSize(), 1u);
  EXPECT_EQ(globals[0].getName(), "t(0)");
  EXPECT_EQ(globals[0].getType().getKind(), CLOCK);
  ASSERT_EQ(system.getGlobals().variables.size(), 1u);
  // The link runs both ways: the record holds the symbol as uid, and the symbol's user data is the
  // address of the stored record, not of a copy.
  EXPECT_EQ(globals[0].getData(), &system.getGlobals().variables.front());
  EXPECT_TRUE(system.getGlobals().variables.front().init.empty());
  EXPECT_FALSE(system.hasErrors());
  EXPECT_FALSE(system.hasPriorityDeclaration());
  EXPECT_FALSE(system.hasStrictInvariants());
  EXPECT_FALSE(system.hasStopWatch());
  EXPECT_FALSE(system.hasStrictLowerBoundOnControllableEdges());
  EXPECT_FALSE(system.urgentEdgeWithClockGuard);
  EXPECT_FALSE(system.clockGuardedBroadcastReceiver());
  EXPECT_FALSE(system.getComposerFlag());
  EXPECT_EQ(system.syncStyle, SYNC_STYLE_NONE);
  EXPECT_TRUE(system.name.empty());
  system.setStopWatch();
  // The non-const overload returns a reference to the member, so assigning to the call sets the
  // flag itself.
  system.clockGuardedBroadcastReceiver() = true;
  EXPECT_TRUE(system.hasStopWatch());
  EXPECT_TRUE(system.clockGuardOnBroadcastReceive);
}

TEST(System, DuplicateVariablesAreAddedThenRefused) {
  TimedAutomataSystem system;
  variable_t* x = system.addVariable(&system.globals, prim(INT), "x", E::createConstant(1));
  EXPECT_EQ(x->init.getValue(), 1);
  try {
    // The throw comes after the record is stored but before its initialiser is, so the constant 2
    // is lost while the second x stays.
    system.addVariable(&system.globals, prim(INT), "x", E::createConstant(2));
    ADD_FAILURE() << "accepted";
  } catch (const TypeException& e) {
    EXPECT_STREQ(e.what(), "$Duplicate_definition_of x");
  }
  // Three records: the clock t(0), the first x and the refused x.
  ASSERT_EQ(system.globals.variables.size(), 3u);
  EXPECT_TRUE(system.globals.variables.back().init.empty());
  symbol_t found;
  ASSERT_TRUE(system.getGlobalFrame().resolve("x", found));
  // Lookup by name gives the newest symbol, so after the refusal x means the record without an
  // initialiser.
  EXPECT_EQ(found.getData(), &system.globals.variables.back());

  // A name of an enclosing scope is no duplicate.
  function_t* f = nullptr;
  EXPECT_TRUE(
      system.addFunction(&system.globals, type_t::createFunction(prim(INT), {}, {}), "f", f));
  // The body frame is a child of the global frame, and the duplicate check looks at the body frame
  // alone, so a local x may hide the global one.
  frame_t body = frame_t::createFrame(system.getGlobalFrame());
  variable_t* local = system.addLocalVariable(f, body, prim(INT), "x", E());
  EXPECT_EQ(local, &f->variables.front());
  EXPECT_EQ(body.getIndexOf("x"), 0);
  function_t* again = nullptr;
  // A duplicate function is reported by the return value instead of an exception, and the out
  // pointer is set to the new record even then.
  EXPECT_FALSE(
      system.addFunction(&system.globals, type_t::createFunction(prim(INT), {}, {}), "f", again));
  EXPECT_NE(again, f);
  EXPECT_EQ(system.globals.functions.size(), 2u);
}

TEST(System, LocationsBranchpointsAndEdges) {
  TimedAutomataSystem system;
  template_t* p = system.addTemplate("P", parameters({"a"}));
  EXPECT_TRUE(p->isTA);
  EXPECT_EQ(p->templ, p);
  EXPECT_EQ(p->unbound, 1u);
  EXPECT_EQ(p->uid.getType().getKind(), INSTANCE);
  // The user data is the address of the instance_t part of the template. Code that reads it back
  // has to cast to instance_t first and go on to template_t from there.
  EXPECT_EQ(p->uid.getData(), static_cast<instance_t*>(p));
  EXPECT_TRUE(p->frame.getParent() == system.getGlobalFrame());
  EXPECT_EQ(p->frame.getIndexOf("a"), 0);

  location_t* idle = p->addLocation("idle", E::createConstant(1), E());
  location_t* busy = p->addLocation("busy", E(), E());
  EXPECT_EQ(idle->locNr, 0);
  EXPECT_EQ(busy->locNr, 1);
  EXPECT_EQ(idle->uid.getData(), idle);
  // Parameters and locations share the template's frame, so a location named like the parameter a
  // counts as a duplicate.
  EXPECT_THROW(p->addLocation("a", E(), E()), TypeException);
  EXPECT_EQ(p->states.size(), 3u);
  // The frame now holds a, idle, busy, a at indices 0 to 3, and the lookup returns the last match.
  EXPECT_EQ(p->frame.getIndexOf("a"), 3);
  branchpoint_t* branch = p->addBranchpoint("_b");
  // Branchpoints are numbered apart from locations: three locations exist already, yet the first
  // branchpoint gets 0.
  EXPECT_EQ(branch->bpNr, 0);

  edge_t* first = p->addEdge(idle->uid, busy->uid, true, "go");
  // addEdge sorts each end by what its symbol stands for: a branchpoint goes to srcb or dstb and
  // leaves the matching location pointer null.
  edge_t* second = p->addEdge(branch->uid, idle->uid, false, "");
  EXPECT_EQ(first->nr, 0);
  EXPECT_EQ(second->nr, 1);
  EXPECT_TRUE(first->control);
  EXPECT_EQ(first->actname, "go");
  EXPECT_EQ(first->src, idle);
  EXPECT_EQ(first->dst, busy);
  EXPECT_EQ(second->src, nullptr);
  EXPECT_EQ(second->srcb, branch);
  EXPECT_EQ(second->dst, idle);
  EXPECT_EQ(second->dstb, nullptr);
  // Stored records stay where they are while more are added.
  for (int i = 0; i < 100; ++i) p->addLocation("l" + std::to_string(i), E(), E());
  EXPECT_EQ(&p->states.front(), idle);
}

TEST(System, PartialInstantiationChainsBindings) {
  TimedAutomataSystem system;
  template_t* p = system.addTemplate("P", parameters({"a", "b"}));
  frame_t qFree = parameters({"x"});
  const symbol_t x = qFree[0];
  // Stands for Q(x) = P(x, 2): a is bound to the new free parameter x, and b to 2.
  instance_t* q = system.addInstance("Q", p, qFree, {E::createIdentifier(x), E::createConstant(2)});
  const symbol_t a = p->parameters[0];
  const symbol_t b = p->parameters[1];
  // The instance's own free parameters come first, followed by those it has bound, which gives x,
  // a, b. The first `unbound` entries, here one, are still open.
  ASSERT_EQ(q->parameters.getSize(), 3u);
  EXPECT_TRUE(q->parameters[0] == x);
  EXPECT_TRUE(q->parameters[1] == a);
  EXPECT_TRUE(q->parameters[2] == b);
  EXPECT_EQ(q->unbound, 1u);
  EXPECT_EQ(q->arguments, 2u);
  EXPECT_EQ(q->mapping.at(a).getSymbol(), x);
  EXPECT_EQ(q->mapping.at(b).getValue(), 2);
  EXPECT_EQ(q->templ, p);
  EXPECT_EQ(q->uid.getType().getKind(), INSTANCE);
  EXPECT_EQ(q->uid.getType().size(), 1u);
  // addInstance must build the longer list in a frame of its own, because appending to the shared
  // one passed in would change qFree too.
  EXPECT_EQ(qFree.getSize(), 1u);  // the caller's frame of free parameters is left alone

  // R = Q(5) adds x = 5 and keeps the older bindings as they were. The value of a is found in two
  // steps, from a to x and from x to 5.
  instance_t* r = system.addInstance("R", q, frame_t::createFrame(), {E::createConstant(5)});
  EXPECT_EQ(r->mapping.at(x).getValue(), 5);
  EXPECT_EQ(r->mapping.at(a).getSymbol(), x);
  EXPECT_EQ(r->mapping.at(b).getValue(), 2);
  EXPECT_EQ(r->templ, p);
  EXPECT_EQ(r->unbound, 0u);

  system.addProcess(*r);
  system.addProcess(*q);
  ASSERT_EQ(system.processes.size(), 2u);
  const instance_t& rp = system.processes.front();
  // R has no open parameter and becomes a single PROCESS, while Q with x still open becomes a
  // PROCESS_SET.
  EXPECT_EQ(rp.uid.getType().getKind(), PROCESS);
  // The process type has one field for each symbol of the template's frame, here a and b.
  EXPECT_EQ(rp.uid.getType().size(), p->frame.getSize());
  EXPECT_EQ(rp.uid.getData(), &rp);
  EXPECT_EQ(system.processes.back().uid.getType().getKind(), PROCESS_SET);
  symbol_t found;
  ASSERT_TRUE(system.getGlobalFrame().resolve("R", found));
  EXPECT_TRUE(found == rp.uid);  // the process shadows the instance

  // Takes the process symbol out of the global frame too, which uncovers the instance R again. The
  // reference rp points into the removed record and must not be used after this.
  system.removeProcess(rp.uid);
  EXPECT_EQ(system.processes.size(), 1u);
  ASSERT_TRUE(system.getGlobalFrame().resolve("R", found));
  EXPECT_TRUE(found == r->uid);
}

TEST(System, Priorities) {
  TimedAutomataSystem system;
  system.setProcPriority("P", 0);
  system.setProcPriority("Q", 0);
  // Level 0 is the default, so registering it does not count as a priority declaration; the later
  // level 2 does.
  EXPECT_FALSE(system.hasPriorityDeclaration());
  system.setProcPriority("Q", 2);
  EXPECT_TRUE(system.hasPriorityDeclaration());
  EXPECT_EQ(system.getProcPriority("Q"), 2);
  EXPECT_EQ(system.getProcPriority("P"), 0);

  TimedAutomataSystem other;
  // A channel is appended to the declaration begun last, so without one there is nothing to
  // extend.
  EXPECT_THROW(other.addChanPriority('<', E()), std::logic_error);
  other.beginChanPriority(E());
  EXPECT_TRUE(other.hasPriorityDeclaration());
  other.addChanPriority('<', E::createConstant(1));
  ASSERT_EQ(other.getChanPriorities().size(), 1u);
  EXPECT_EQ(other.getChanPriorities().front().tail.size(), 1u);
}

TEST(System, DynamicTemplates) {
  TimedAutomataSystem system;
  system.addTemplate("Plain", frame_t::createFrame());
  template_t* d0 = system.addDynamicTemplate("D0", parameters({"n"}));
  template_t* d1 = system.addDynamicTemplate("D1", frame_t::createFrame());
  EXPECT_TRUE(d0->isDynamic());
  EXPECT_FALSE(d0->isDefined);
  // The index counts dynamic templates alone: Plain was added before D0, yet D0 gets 0.
  EXPECT_EQ(d0->dynindex, 0);
  EXPECT_EQ(d1->dynindex, 1);
  EXPECT_EQ(system.getDynamicTemplate("D1"), d1);
  EXPECT_EQ(system.getDynamicTemplate("Plain"), nullptr);
  EXPECT_EQ(system.getDynamicTemplates(), (std::vector<template_t*>{d0, d1}));
  template_t* d2 = system.addDynamicTemplate("D2", frame_t::createFrame());
  // The pointers are fetched anew after the add, since the earlier result is no longer valid by
  // then.
  EXPECT_EQ(system.getDynamicTemplates().back(), d2);
  EXPECT_EQ(d0->addDynamicEval(E::createConstant(1)), 0);
  EXPECT_EQ(d0->addDynamicEval(E::createConstant(2)), 1);
}

TEST(System, CopyVariablesSharesSymbols) {
  TimedAutomataSystem system;
  template_t* source = system.addTemplate("S", frame_t::createFrame());
  template_t* target = system.addTemplate("T", frame_t::createFrame());
  variable_t* v = system.addVariable(source, prim(INT), "v", E::createConstant(3));
  copyVariables(source, target);
  ASSERT_EQ(target->variables.size(), 1u);
  EXPECT_TRUE(target->variables.front().uid == v->uid);
  EXPECT_TRUE(target->variables.front().init == v->init);
  EXPECT_EQ(target->frame.getIndexOf("v"), 0);
  // Listing v in the target's frame does not move it: the symbol still names the source's frame as
  // its owner.
  EXPECT_TRUE(v->uid.getFrame() == source->frame);
}

TEST(System, ScenarioChartIsInvariantByMode) {
  TimedAutomataSystem system;
  EXPECT_FALSE(system.addTemplate("T", frame_t::createFrame())->isInvariant());
  template_t* chart =
      system.addTemplate("C", frame_t::createFrame(), false, "existential", "invariant");
  EXPECT_TRUE(chart->isInvariant());
  EXPECT_EQ(chart->uid.getType().getKind(), LSC_INSTANCE);
  // Being a chart is not enough; the mode given as the last argument decides.
  EXPECT_FALSE(system.addTemplate("D", frame_t::createFrame(), false, "", "")->isInvariant());
}

}  // namespace
}  // namespace QELT
