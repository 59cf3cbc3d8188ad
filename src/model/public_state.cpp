#include "model/public_state.h"

PublicState::~PublicState() = default;

SymbolicState* PublicState::asSymbolic() { return nullptr; }

ConcreteState* PublicState::asConcrete() { return nullptr; }

uint64_t PublicState::dynamicProcessCount() { return 0; }
