// The seam between the main engine and the engine that flashes images of the sub-system
// layout: the operation start hands it the session, and the port's and the response timer's
// events go to it while such an image is loaded.
#pragma once

#include <cstdint>

class TSubSystemSession {
public:
    virtual ~TSubSystemSession() = default;
    virtual void StartSession() = 0;
    virtual void OnDataAvailable(uint16_t count) = 0;
    // True when it has arranged another attempt; Step then repeats its request.
    virtual bool OnTimeout() = 0;
    virtual void Step() = 0;
};
