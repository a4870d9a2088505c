#pragma once

// Scripting calls of the fake Phidget22 library the test binary is linked with.
extern "C" {
void fake_phidget_reset();
void fake_phidget_set_attached(int attached);
void fake_phidget_set_serial(int serial);
void fake_phidget_set_temperature(double temperature, int available);
void fake_phidget_fail_open(int code, const char* description);
void fake_phidget_emit(double temperature);
void fake_phidget_plug(int attached);
const char* fake_phidget_calls();
int fake_phidget_live_channels();
}
