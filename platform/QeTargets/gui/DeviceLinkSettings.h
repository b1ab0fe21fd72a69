#pragma once
// While this library is loaded: CDeviceMng::Config(true) shows the link settings dialog, and the class
// "Vormexa.DeviceLinkMng.1" (QeTargets/DeviceLinkMng.h) can be created by ProgID.
namespace qe::targets {
// Done when the library loads; harmless to repeat.
void InstallDeviceLinkSettings();
} // namespace qe::targets
