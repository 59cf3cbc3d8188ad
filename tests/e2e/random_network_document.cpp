// Writes the model document of one random network of the checker's test support
// (random_network_test_support.h), so that the end-to-end scripts can send the server the same
// networks the unit tests check.
//
// usage: random_network_document SEED [negated-guards] [strict-bounds] [double-bounds]
//                                      [double-updates]
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "checker/random_network_test_support.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: random_network_document SEED [FEATURE...]\n";
    return 2;
  }
  const uint64_t seed = std::strtoull(argv[1], nullptr, 10);
  random_network::Features features;
  for (int k = 2; k < argc; ++k) {
    const std::string feature = argv[k];
    if (feature == "negated-guards") {
      features.negatedGuards = true;
    } else if (feature == "strict-bounds") {
      features.strictBounds = true;
    } else if (feature == "double-bounds") {
      features.doubleBounds = true;
    } else if (feature == "double-updates") {
      features.doubleUpdates = true;
    } else {
      std::cerr << "unknown feature " << feature << "\n";
      return 2;
    }
  }
  std::cout << random_network::toXml(random_network::generate(seed, features));
  return 0;
}
