#pragma once
// The query commands "modelCheck" and "modelCheckFromState" and the result block they answer with.
//
// The handler reads one query up to a line ".", parses it with the model checker's query builder,
// wraps the single property in a Job and runs it. The answer is "ok", the status letter ("T"
// satisfied, "F" not satisfied, "M" and "N" their approximated forms, "E" failed), the result lines
// as one text field (each line closed by a backslash; for symbolic queries only the model
// checker's message, "M " and the text, when there is one) and the trace line. Whatever happens,
// the errors and warnings that parsing the query added to the model are emptied at the end.
// A scenario query ("sat: Chart") runs on a fresh reading of the model's document, into which its
// observer is composed; the loaded model and its description stay as they were, and the trace
// describes the composed model (the observer last, its variables before the processes' own).
//
//   modelCheck
//   E<> Train.crossing
//   .
//   -> ok / T / . / -1 0

#include <ostream>
#include <string>

#include "checker/abstract_job.h"
#include "checker/model_checker.h"
#include "server/job.h"
#include "server/server_state.h"

// The handler of "modelCheck". Refuses with ProtocolError when the input ends inside the query or
// when the text holds other than exactly one property, with InputError (the first error's
// message) when the query has errors.
void modelCheck(Session& session);
// The handler of "modelCheckFromState": a symbolic state of the current model (as "getTransitions"
// reads it), then the query as for "modelCheck"; the search and its trace start from that state.
// A scenario query is refused with InputError: the state does not fit the composed model.
void modelCheckFromState(Session& session);

// Runs the job on the current model checker, which must exist, and writes the whole answer. With
// the progress option set, a progress report comes right before and right after the run.
void runJobAndReport(Session& session, Job& job);

// The letter of a final status. Throws Bug "Internal error" for a status that is not final.
char statusLetter(JobStatus status);

// The result block after a run: "ok", the status letter, the result lines built from the model
// checker's `message`, and the trace: "-1 0 " without one, otherwise the lengths of the trace and
// its loop part and each step, replayed by `checker` from the job's start. Throws Bug when the
// job's status is not final (after "ok" was written) or when it has a trace but no checker is
// given; ProtocolError "$Cannot_generate_trace" (after the lengths) when the trace cannot be
// replayed, and an error the replay meets (an evaluation error, say) also after the lengths.
void writeResultBlock(std::ostream& out, const AbstractJob& job, const std::string& message,
                      ModelChecker* checker = nullptr);
