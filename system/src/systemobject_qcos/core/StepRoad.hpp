// The pieces of the step road that "step" and the Nondirect mixin's "output" and "update" share:
// the count checks of a locked object, the set-up decision, the processing of changed tunable
// properties and input sizes, the number of outputs the author's method is asked for, the check
// of the output formats, the hand-over of the outputs, and the call of generated code.
#pragma once

#include <cstdint>
#include <vector>

#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>
#include <sysobj/SysObj.hpp>

#include "core/FlagGuard.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"

namespace soqcos::impl {

// Locked calls: the number of inputs (the object not counted) against what the object fixed,
// by the declared inputs of the class's step method (`record.stepMethodName` names it in the
// state library's errors). A variable count without getNumInputsImpl is not checked unless
// `strict`.
void checkLockedInputCount(const sysobj::SysObj& sysObj, const MetaClass& record, bool strict,
                           int nInArgs);
// The same for the number of outputs asked for.
void checkLockedOutputCount(const sysobj::SysObj& sysObj, const MetaClass& record, bool strict,
                            int nOutArgs);
// A call that produces outputs: when the object is locked, both counts checked as above by its
// class's record; nothing is checked on an unlocked object.
void checkLockedCallCounts(const Instance& instance, bool strict, int nInArgs, int nOutArgs);

// Whether the object must be set up on this call. An unlocked object without strict defaults
// first records its input formats (the mutability queries belong to its set-up, so setup and
// step stay refused while they run); formats that this left pending are cached once the state
// library has decided. `compared` (null: every input) marks with a 0 each input that is not
// compared with its cached format.
bool decideSetup(Instance& instance, bool strict, const std::vector<std::uint8_t>* compared,
                 int& nOutArgs, qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs);

// A call without a new set-up: changed tunable properties first, then changed input sizes; once
// a change is validated, `tunableWrite` refuses public writes of the tunable properties for the
// rest of the call (the author's processing methods included). The input-size mark
// is cleared once both of its methods returned, so a failure leaves it for the next call.
void processChanges(Instance& instance, soqcos::detail::TunableWriteRefusal& tunableWrite,
                    int nInArgs, const qcos::COSValue* inArgs);

// A caller that asks for no output receives one when the object has outputs, or when a strict
// object has not fixed their number.
void askForOneOutputByDefault(const sysobj::SysObj& sysObj, int& nOutArgs);

// The number of outputs the author's step method is asked for when the caller asks for
// `nOutArgs`: the object's number of outputs once checked against it, what the caller asked
// for while that number is not fixed. Without strict defaults only a class that answers
// getNumOutputsImpl is checked.
int plainStepOutputCount(Instance& instance, int nOutArgs);
int strictStepOutputCount(Instance& instance, int nOutArgs);

// Strict objects: outputs of a locked object whose formats changed although the object does not
// allow it raise the state library's output errors (complexity, or any other change).
void checkOutputFormats(sysobj::SysObj& sysObj, const qcos::COSValue* outputs, int count);

// Hands the first nOutArgs of the `nout` outputs the author's method `method` (named
// `methodName`) answered (of the `room` the holder has) to the caller; the rest are destroyed
// with the holder. An output the caller asked for and the author did not set is refused before
// any is handed on ("quarnhost:cos:outputNotSet": the method, the output's name, its 1-based
// number), so the caller never receives a null output.
void handOutputs(const qcos::COSMethodInfo* method, const char* methodName,
                 detail::CallOutputs& outputs, int room, int nout, int nOutArgs,
                 qcos::COSValue* outArgs);

// Accelerated objects: the host function `name` with the generated-code handle in place of the
// object and the other arguments as they are.
void callGeneratedEntry(const sysobj::SysObj& sysObj, const char* name, int& nOutArgs,
                        qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs);
// The same for a call that produces the outputs: an unlocked object is set up and reset by name
// first, and a caller asking for no output receives one when the object has outputs.
void callGeneratedCodeSettingUp(Instance& instance, const char* name, int& nOutArgs,
                                qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs);

} // namespace soqcos::impl
