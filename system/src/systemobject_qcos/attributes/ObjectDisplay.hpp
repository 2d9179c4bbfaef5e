// The display of a System object: the per-object display state, the display methods of
// "quarn.system.SystemAttributes" (displayScalarObject, longDisplay) and its built-in getHeader
// and getFooter.
//
// A display prints, to the host's command output, a header line, the property groups (through
// "quarn.mixin.CustomDisplay"'s displayPropertyGroups) and a footer:
//
//     "  demo.Counter with properties:\n"
//     "\n"
//     "    Increment: 1\n"
//     "\n"
//     "  Use get to show all properties\n"      (short display that leaves properties out)
//     "\n"
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>

#include "core/ClassInfos.hpp"

namespace soqcos {

// What the display of one object leaves where its getHeader and getFooter can read it. Made by
// the SystemAttributes create hook, freed by its destroy hook; kept under the SystemAttributes
// class ID.
struct DisplayState {
    std::uint8_t inDisplay = 0;            // 1 while a display of the object runs
    std::uint32_t mode = 0;                // 0 short, 1 long (the running or last display)
    std::uint8_t hasProperties = 0;        // some displayed group has a property
    std::uint8_t shortOmitsProperties = 0; // the long display would show more
    std::string arrayName;                 // the displayed variable, for a class's own getFooter
};

// The object's display state; null when it has none.
DisplayState* displayStateOf(const qcos::COSInterface* object);

// The display's method infos, made inside the SystemAttributes define hook.
std::unique_ptr<qcos::COSMethodInfo> createDisplayScalarObjectMI(const CommonCI& owner);
std::unique_ptr<qcos::COSMethodInfo> createLongDisplayMI(const CommonCI& owner);
std::unique_ptr<qcos::COSMethodInfo> createGetHeaderMI(const CommonCI& owner);
std::unique_ptr<qcos::COSMethodInfo> createGetFooterMI(const CommonCI& owner);

} // namespace soqcos
