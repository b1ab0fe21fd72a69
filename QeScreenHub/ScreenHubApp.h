#pragma once
// The library's application object: the page manager library has nothing to start or stop, so it only exists.
class CQeScreenHubApp {
public:
    CQeScreenHubApp() = default;
};

extern CQeScreenHubApp theScreenHubApp;
