#include "model/polyhedron.h"

#include <ppl.hh>
#include <utility>

#include "model/exceptions.h"

namespace ppl = Parma_Polyhedra_Library;

namespace {

// The library switches the process's floating-point rounding mode when it initialises. The rest of
// the verifier (concrete simulation, statistics) computes in the default mode, so the mode is given
// back at once and the library's mode is set only for the duration of each library call.
struct RestoreRoundingAtStartUp {
  RestoreRoundingAtStartUp() { ppl::restore_pre_PPL_rounding(); }
};
const RestoreRoundingAtStartUp restoreRoundingAtStartUp;

class LibraryRounding {
 public:
  LibraryRounding() { ppl::set_rounding_for_PPL(); }
  ~LibraryRounding() { ppl::restore_pre_PPL_rounding(); }
  LibraryRounding(const LibraryRounding&) = delete;
  LibraryRounding& operator=(const LibraryRounding&) = delete;
};

// v + x_j - x_i >= 0 for a weak bound, > 0 for a strict one, with v the bound's value.
ppl::Constraint toConstraint(const dbm::ClockConstraint& c) {
  const ppl::Linear_Expression e = dbm_rawToValue(c.bound) +
                                   ppl::Variable(static_cast<uint32_t>(c.j)) -
                                   ppl::Variable(static_cast<uint32_t>(c.i));
  return dbm_isWeak(c.bound) ? ppl::Constraint(e >= 0) : ppl::Constraint(e > 0);
}

}  // namespace

Polyhedron::Polyhedron() = default;
Polyhedron::~Polyhedron() { release(); }
Polyhedron::Polyhedron(Polyhedron&&) noexcept = default;
Polyhedron& Polyhedron::operator=(Polyhedron&&) noexcept = default;

Polyhedron::Polyhedron(const Polyhedron& other) : dimensions(other.dimensions) {
  if (!other.value) return;
  LibraryRounding rounding;
  value = std::make_unique<ppl::NNC_Polyhedron>(*other.value);
}

Polyhedron& Polyhedron::operator=(const Polyhedron& other) {
  if (this != &other) *this = Polyhedron(other);
  return *this;
}

ppl::NNC_Polyhedron& Polyhedron::polyhedron() const {
  if (!value) throw Bug("Polyhedron used before init");
  return *value;
}

void Polyhedron::init(uint64_t n) {
  LibraryRounding rounding;
  value = std::make_unique<ppl::NNC_Polyhedron>(n, ppl::EMPTY);
  dimensions = n;
}

void Polyhedron::release() {
  if (!value) return;
  LibraryRounding rounding;
  value.reset();
  dimensions = 0;
}

void Polyhedron::toInitial() {
  LibraryRounding rounding;
  ppl::Constraint_System origin;
  for (uint64_t k = 0; k < dimensions; ++k) origin.insert(ppl::Variable(k) == 0);
  ppl::NNC_Polyhedron initial(dimensions, ppl::UNIVERSE);
  initial.add_constraints(origin);
  polyhedron() = std::move(initial);
}

bool Polyhedron::meet(const dbm::ClockConstraint& constraint) {
  LibraryRounding rounding;
  polyhedron().add_constraint(toConstraint(constraint));
  return !polyhedron().is_empty();
}

bool Polyhedron::meetAll(const dbm::ClockConstraint* constraints, uint64_t count) {
  bool result = true;
  for (uint64_t k = 0; k < count && result; ++k) result = meet(constraints[k]);
  return result;
}

bool Polyhedron::satisfies(const dbm::ClockConstraint& constraint) const {
  LibraryRounding rounding;
  return polyhedron()
      .relation_with(toConstraint(constraint))
      .implies(ppl::Poly_Con_Relation::is_included());
}

void Polyhedron::assignValue(uint32_t clock, int32_t constant) {
  LibraryRounding rounding;
  polyhedron().affine_image(ppl::Variable(clock), ppl::Linear_Expression(constant));
}

void Polyhedron::assignClock(uint32_t x, uint32_t y) {
  LibraryRounding rounding;
  polyhedron().affine_image(ppl::Variable(x), ppl::Linear_Expression(ppl::Variable(y)));
}

void Polyhedron::delayStopped(const uint32_t* stopped) {
  LibraryRounding rounding;
  ppl::Linear_Expression direction;
  bool moves = false;
  for (uint64_t k = 1; k < dimensions; ++k) {
    if (stopped != nullptr && dbm_testBit(stopped, static_cast<uint32_t>(k))) continue;
    direction += ppl::Variable(k);
    moves = true;
  }
  // An empty polyhedron stays empty, and with every clock stopped there is no ray to add.
  if (!moves || polyhedron().is_empty()) return;
  polyhedron().add_generator(ppl::ray(direction));
}

void Polyhedron::delay() { delayStopped(nullptr); }

bool Polyhedron::isEmpty() const {
  LibraryRounding rounding;
  return polyhedron().is_empty();
}
