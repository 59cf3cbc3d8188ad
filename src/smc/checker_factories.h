#pragma once
// The statistical checkers of this library, installed as the model checker's factories. A process
// that answers statistical queries calls installSmcCheckers once at start-up, before the first
// query; without it the model checker refuses those kinds as unsupported.
//
//   int main() {
//     installSmcCheckers();
//     ...                       // Pr[<=10](<> done) now reaches ProbaChecker
//   }

void installSmcCheckers();
