#pragma once
// A probe of start-up for the bench, off unless VARNOK_FIRST_FRAME_PROBE is set: once the
// first frame that shows the sign-in page (the "emailField" edit on screen) has been
// painted and flushed, it prints "frame" on standard output, then how much of that frame
// differs from the window's background ("content_percent=12.5") and the resident memory
// ("rss_mb=80.1"), saves the frame as a PNG where VARNOK_FIRST_FRAME_SAVE names a file,
// and quits. The bench times the executable from exec to the "frame"
// line, beside a bare Qt program doing the same.
namespace firstframe {

// Installs the probe when the environment asks for it; otherwise does nothing.
void installIfAsked();

}  // namespace firstframe
