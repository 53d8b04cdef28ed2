// The send side of the NDI runtime's Linux build, declared here on our own: what a test's host calls to
// publish sources. The video frame record is the receiver's (the same layout on x86-64 Linux).
#pragma once

#include <cstddef>

#include "receiver/ndi_abi.h"

typedef void* NDIlib_send_instance_t;

struct NDIlib_send_create_t {
    const char* p_ndi_name;
    const char* p_groups;  // NULL: the default groups
    bool clock_video;      // true: the runtime paces frames at their frame rate
    bool clock_audio;
};

static_assert(sizeof(NDIlib_send_create_t) == 24, "send_create_t size");
static_assert(offsetof(NDIlib_send_create_t, p_ndi_name) == 0, "p_ndi_name");
static_assert(offsetof(NDIlib_send_create_t, p_groups) == 8, "p_groups");
static_assert(offsetof(NDIlib_send_create_t, clock_video) == 16, "clock_video");
static_assert(offsetof(NDIlib_send_create_t, clock_audio) == 17, "clock_audio");

// The runtime's exports that a sender uses, looked up by name (System V calling convention).
struct NdiSendApi {
    bool (*initialize)(void) = nullptr;
    void (*destroy)(void) = nullptr;
    NDIlib_send_instance_t (*sendCreate)(const NDIlib_send_create_t* settings) = nullptr;
    void (*sendVideo)(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame) = nullptr;
    void (*sendDestroy)(NDIlib_send_instance_t sender) = nullptr;
};
