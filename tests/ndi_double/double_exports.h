// The double's own exports: the runtime's entry point and the controls that tests call. Plain C types only,
// since each module carries its own C++ runtime. Tests include this too, only to type their pointers to the
// controls: nothing outside the double defines these.
#pragma once

#define DOUBLE_EXPORT extern "C" __declspec(dllexport)

DOUBLE_EXPORT const char* NdiDouble_Variant(void);
DOUBLE_EXPORT void NdiDouble_Reset(void);
DOUBLE_EXPORT void NdiDouble_SetSources(int count, const char* const* names, const char* const* urls);
DOUBLE_EXPORT void NdiDouble_FailFinderCreate(int fail);
DOUBLE_EXPORT void NdiDouble_FailReceiverCreate(int fail);
DOUBLE_EXPORT void NdiDouble_QueueCapture(int frameType,
                                          int xres,
                                          int yres,
                                          unsigned fourcc,
                                          int stride,
                                          float aspect,
                                          int withData,
                                          unsigned solidPixel);
DOUBLE_EXPORT void NdiDouble_HoldListings(int hold);
DOUBLE_EXPORT void NdiDouble_PassListing(void);
DOUBLE_EXPORT int NdiDouble_HeldListings(void);
DOUBLE_EXPORT void NdiDouble_SetStreaming(int enabled, int width, int height);
DOUBLE_EXPORT unsigned NdiDouble_SourcePixel(const char* name);
DOUBLE_EXPORT void NdiDouble_SetLogging(int enabled);
DOUBLE_EXPORT int NdiDouble_GetLog(char* buffer, int size);
DOUBLE_EXPORT int NdiDouble_OutstandingFrames(void);
DOUBLE_EXPORT int NdiDouble_Count(const char* operation);
// Listed as the runtime lists a source that this machine sends: "MACHINE (name)", reserved characters as
// spaces. The verbatim form is listed exactly as given.
DOUBLE_EXPORT int NdiDouble_PublishSource(const char* name, const char* url);
DOUBLE_EXPORT int NdiDouble_PublishVerbatim(const char* name, const char* url);
// The name under which this process's publication `handle` is listed (like NdiDouble_GetLog), or -1.
DOUBLE_EXPORT int NdiDouble_ListedName(int handle, char* buffer, int size);
DOUBLE_EXPORT int NdiDouble_SendVideo(int handle,
                                      int xres,
                                      int yres,
                                      unsigned fourcc,
                                      int stride,
                                      float aspect,
                                      const unsigned char* data);
DOUBLE_EXPORT void NdiDouble_Unpublish(int handle);
