#pragma once
// The library's application object: the device parameters have nothing to start or stop, so it only exists.
class CQeDeviceTunablesApp {
public:
    CQeDeviceTunablesApp() = default;
};
