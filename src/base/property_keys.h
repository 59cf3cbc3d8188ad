#pragma once
// The three "base:" property keys of the stage configuration mechanism.
//
// Stages receive setProperty(key, value) calls and compare the key's address with these constants,
// never its text: pass the constant itself. With kPropertyExactRelation the value points to a bool;
// a zone storage that receives it answers full relations instead of equality only.
// kPropertySize and kPropertyFlag are declared for every stage to accept and ignore.
//
//   stage->setProperty(base::kPropertyExactRelation, &exact);
//   if (key == base::kPropertyExactRelation && value != nullptr) exact =
//   *static_cast<bool*>(value);

namespace base {

extern const char kPropertySize[];           // "base:SIZE"
extern const char kPropertyFlag[];           // "base:FLAG"
extern const char kPropertyExactRelation[];  // "base:EXACT_RELATION"

}  // namespace base
