// The requests of the video features still to come (recording and live
// push): registered with the rest of the table, each logs
// once that it is not there yet.

#include "Optrel.h"

// No recorder exists yet to take the mixed sound.
int COptrel::OnMixedPCM(hubrix::Bytes) { return Pending("COptrel::OnMixedPCM"); }
int COptrel::SetRecSetting(const char*) { return Pending("COptrel::SetRecSetting"); }
int COptrel::GetRecSetting() { return Pending("COptrel::GetRecSetting"); }
int COptrel::StartRecord() { return Pending("COptrel::StartRecord"); }
int COptrel::StopRecord() { return Pending("COptrel::StopRecord"); }
int COptrel::StartSendRTMP(const char*) { return Pending("COptrel::StartSendRTMP"); }
int COptrel::StopSendRTMP() { return Pending("COptrel::StopSendRTMP"); }
