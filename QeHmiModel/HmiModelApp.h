#pragma once
// The library's application object: the HMI model has nothing to start or stop, so it only exists.
class CQeHmiModelApp {
public:
    CQeHmiModelApp() = default;
};
