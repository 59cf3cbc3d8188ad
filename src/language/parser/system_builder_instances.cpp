// Instantiations, the system line with process priorities, channel priorities and the declaration
// of dynamic templates.

#include <boost/format.hpp>

#include "language/exceptions.h"
#include "language/parser/system_builder.h"

namespace QELT {

// Moves the collected parameters into a fresh scope. Replacing params with a new frame afterwards
// makes the next parameter list start empty instead of continuing this one.
void SystemBuilder::openParameterScope() {
  frame_t scope = openScope();
  scope.add(params);
  params = frame_t::createFrame();
}

// Accepts either of two kinds and writes to symbol on success alone, so after a false result the
// caller's symbol still has its earlier value.
bool SystemBuilder::resolveKind(const char* name, kind_t kind, kind_t other, symbol_t& symbol) {
  symbol_t found;
  if (!resolve(name, found)) return false;
  const kind_t k = found.getType().getKind();
  if (k != kind && k != other) return false;
  symbol = found;
  return true;
}

// Returns the last n expressions in the order they were pushed, so args[0] is the first argument
// written. The copy has to come before the pop, and n must not exceed the stack size or the range
// would start before the stack.
std::vector<expression_t> SystemBuilder::takeArguments(size_t n) {
  std::vector<expression_t> args(exprStack.end() - n, exprStack.end());
  QELT::popExpressions(exprStack, n);
  return args;
}

// Arguments bound to restricted parameters of the template make what they depend on restricted.
void SystemBuilder::restrictArguments(const instance_t& templ,
                                      const std::vector<expression_t>& args,
                                      std::set<symbol_t>& restricted) {
  // Argument j belongs to parameter j. Stopping at the shorter of the two lists keeps both index
  // accesses in range.
  for (size_t j = 0; j < args.size() && j < templ.parameters.getSize(); ++j) {
    if (templ.restricted.count(templ.parameters[int32_t(j)]) > 0) {
      collectDependencies(restricted, args[j]);
    }
  }
}

// Opens the scope of the new instance's own parameters, so that the arguments can name them, as i
// does in W2(const id_t i) = Worker(i, m). The scope is opened after an error too, because
// instantiationEnd pops one in every case.
void SystemBuilder::instantiationBegin(const char* name, uint64_t, const char* templateName) {
  // Has to run before openParameterScope, while innermost() is still the frame in which the
  // instance itself is declared.
  if (innermost().getIndexOf(name) != -1) {
    handleError((boost::format("$Duplicate_definition_of %1%") % name).str());
  }
  symbol_t templ;
  if (!resolveKind(templateName, INSTANCE, LSC_INSTANCE, templ)) handleError("$Not_a_template");
  openParameterScope();
}

// Looks the template up again by name, since instantiationBegin keeps nothing for it. Each way out
// has popped the parameter scope and taken the arguments off the expression stack, so a failed
// instantiation leaves both balanced.
void SystemBuilder::instantiationEnd(const char* name, uint64_t, const char* templateName,
                                     uint64_t arguments) {
  // Must be fetched before popFrame, after which innermost() is the enclosing scope. Popping first
  // also means that a parameter named like the template cannot hide it in the lookup below.
  const frame_t freeParameters = innermost();
  popFrame();
  symbol_t templ;
  // Returns without a message because instantiationBegin has already reported a name that is not a
  // template.
  if (!resolveKind(templateName, INSTANCE, LSC_INSTANCE, templ)) {
    QELT::popExpressions(exprStack, arguments);
    return;
  }
  const auto* instance = static_cast<const instance_t*>(templ.getData());
  const size_t expected = templ.getType().size();
  if (arguments != expected) {
    handleError(arguments < expected ? "$Too_few_arguments" : "$Too_many_arguments");
    QELT::popExpressions(exprStack, arguments);
    return;
  }
  const std::vector<expression_t> args = takeArguments(arguments);
  instance_t* made = templ.getType().getKind() == INSTANCE
                         ? system->addInstance(name, instance, freeParameters, args)
                         : system->addLscInstance(name, instance, freeParameters, args);
  // The restriction is stored on the new instance, so instantiating that instance in turn passes
  // it on to the next arguments.
  restrictArguments(*instance, args, made->restricted);
}

// Lists one process of the system line. Faults are thrown here, whereas procPriority records them
// and returns. The kind is checked before the symbol's data is read as an instance_t.
void SystemBuilder::process(const char* name) {
  symbol_t symbol;
  if (!resolve(name, symbol)) throw TypeException(boost::format("$No_such_process: %1%") % name);
  if (symbol.getType().getKind() != INSTANCE) {
    // Scenario instances and processes already listed cannot be processes.
    throw TypeException(boost::format("$Not_a_template: %1%") % symbol.getName());
  }
  const auto& instance = *static_cast<const instance_t*>(symbol.getData());
  // A dynamic template that never received its body has no locations for a process to be in.
  if (instance.templ != nullptr && instance.templ->isDynamic() && !instance.templ->isDefined) {
    throw TypeException("Template is only declared - not defined");
  }
  system->addProcess(instance);
  // The process takes the level reached so far, so incProcPriority has to be called between two
  // processes for the later one to rank higher.
  procPriority(name);
}

// For "system W1, Boss < W2" one increment before W2 gives the levels 0, 0 and 1.
void SystemBuilder::incProcPriority() { ++currentProcPriority; }

void SystemBuilder::procPriority(const char* name) {
  symbol_t symbol;
  if (!resolve(name, symbol)) {
    handleError((boost::format("$No_such_process: %1%") % name).str());
    return;
  }
  system->setProcPriority(name, currentProcPriority);
}

void SystemBuilder::beginChanPriority() {
  system->beginChanPriority(at(1));
  QELT::popExpressions(exprStack, 1);
}

void SystemBuilder::addChanPriority(char separator) {
  // A list whose first element was lost still becomes a declaration of its own.
  if (system->getChanPriorities().empty()) {
    system->beginChanPriority(at(1));
  } else {
    system->addChanPriority(separator, at(1));
  }
  QELT::popExpressions(exprStack, 1);
}

// The empty expression stands for the keyword default.
void SystemBuilder::defaultChanPriority() { exprStack.push_back(expression_t()); }

// Records the template even when its name or a parameter was reported, so later uses of the name
// can still find it.
void SystemBuilder::declDynamicTemplate(const std::string& name) {
  if (innermost().getIndexOf(name) != -1) {
    handleError((boost::format("$Duplicate_definition_of %1%") % name).str());
  }
  for (uint32_t i = 0; i < params.getSize(); ++i) {
    const type_t t = params[int32_t(i)].getType();
    if (t.is(INT) || t.is(BOOL)) continue;
    // The kind test comes first because t[0] is read as the type that a reference refers to.
    const bool unbroadcastReference = t.getKind() == REF && t[0].getKind() != BROADCAST;
    if (!unbroadcastReference) {
      handleError(
          "Parameters to a dynamic template must be either booleans or integers and cannot be "
          "references");
    }
  }
  system->addDynamicTemplate(name, params);
  // As in openParameterScope, the next parameter list must not inherit these entries.
  params = frame_t::createFrame();
}

}  // namespace QELT
