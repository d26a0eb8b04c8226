#pragma once

namespace kalvor {

// Holds ODE initialised while at least one universe exists.
class OdeLibrary {
public:
    OdeLibrary();
    ~OdeLibrary();
    OdeLibrary(const OdeLibrary&) = delete;
    OdeLibrary& operator=(const OdeLibrary&) = delete;
};

} // namespace kalvor
