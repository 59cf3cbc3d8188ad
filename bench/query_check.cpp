// korvel_query_check: loads a model document and checks that each query given on the command line
// is accepted by the query builder, the way the server's modelCheck reads it. It runs nothing; it
// lets the benchmark families be checked before (and independently of) a verification run.
//
//   korvel_query_check fischer3.xml 'A[] not (P(1).cs and P(2).cs)' 'E<> P(3).cs'
//
// Prints one line per problem and exits with status 1 when the model or any query has errors.

#include <exception>
#include <iostream>
#include <string>

#include "checker/model_checker.h"
#include "checker/verifier_options.h"
#include "language/typechecker/entry_points.h"

namespace {

// Writes the model's errors under `label`, empties both lists and says whether there were any.
bool reportErrors(QELT::TimedAutomataSystem& parsed, const std::string& label) {
  const bool failed = parsed.hasErrors();
  for (const QELT::error_t& error : parsed.getErrors()) std::cout << label << ": " << error << '\n';
  parsed.clearErrors();
  parsed.clearWarnings();
  return failed;
}

bool checkQueries(QELT::TimedAutomataSystem& parsed, int count, char** queries) {
  const ObjectRef<ModelChecker> checker(new ModelChecker(&parsed, VerifierOptions()));
  if (reportErrors(parsed, "model")) return false;
  bool accepted = true;
  for (int i = 0; i < count; ++i) {
    ObjectRef<PropertyBuilder> builder = checker->createPropertyBuilder();
    builder->parse(queries[i]);
    if (reportErrors(parsed, queries[i])) {
      accepted = false;
    } else if (builder->getProperties().size() != 1) {
      std::cout << queries[i] << ": not exactly one property\n";
      accepted = false;
    }
  }
  return accepted;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: korvel_query_check MODEL.xml [QUERY...]\n";
    return 2;
  }
  createProcessWideTables();
  QELT::TimedAutomataSystem parsed;
  try {
    if (QELT::parseXMLFile(argv[1], &parsed, true) != 0) {
      std::cout << argv[1] << ": cannot be read\n";
      return 1;
    }
    if (reportErrors(parsed, "model")) return 1;
    return checkQueries(parsed, argc - 2, argv + 2) ? 0 : 1;
  } catch (const std::exception& e) {
    // A document that is not a well-formed model stops the reader with an exception.
    std::cout << argv[1] << ": " << e.what() << '\n';
    return 1;
  }
}
