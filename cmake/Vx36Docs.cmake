# Man pages and shell completions, made at build time from the programs themselves so that they
# cannot drift from --help: vx36(1) and its completions from vx36's table of commands (vx36-docs),
# vx36-sim(1) and vx36-console(1) from their --help and --version by help2man.
#
# Run as a script (cmake -DPAGE=FILE -P Vx36Docs.cmake), it gives a page made by help2man its EXIT
# STATUS section: help2man leaves the "Exit status: ..." paragraph of --help in the description.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${PAGE}" text)
  string(REPLACE ".PP\nExit status: " ".SH \"EXIT STATUS\"\n" text "${text}")
  file(WRITE "${PAGE}" "${text}")
  return()
endif()
set(VX36_DOCS_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

find_program(VX36_HELP2MAN help2man REQUIRED)
find_program(VX36_GZIP gzip REQUIRED)

add_executable(vx36-docs src/cli/main/vx36_docs_main.cpp)
target_link_libraries(vx36-docs PRIVATE vx36_cli)

set(VX36_DOCS_DIR "${PROJECT_BINARY_DIR}/docs")
file(MAKE_DIRECTORY "${VX36_DOCS_DIR}")
# The date on the pages: SOURCE_DATE_EPOCH's when set, so that a package build is reproducible.
string(TIMESTAMP VX36_DOCS_DATE "%Y-%m-%d" UTC)

# What help2man cannot learn from --help: files, examples, the dialout note.
file(WRITE "${VX36_DOCS_DIR}/vx36-sim.h2m" [=[
[EXAMPLES]
.nf
vx36\-sim \-\-baud 9600
vx36\-sim \-\-delay 450 \-\-link /tmp/vx36\-tty
vx36\-sim \-\-tcp 0 \-\-baud 19200
.fi
.PP
The first line printed is the terminal's path (or the gateway's address): give it to
\fBvx36 \-\-port\fR, or to the console's \fB[Ports]\fR section.
[FILES]
None: the simulated module keeps its settings in memory only.
[SEE ALSO]
.BR vx36 (1),
.BR vx36\-console (1)
]=])
file(WRITE "${VX36_DOCS_DIR}/vx36-console.h2m" [=[
[THE WINDOW]
The main window commissions one module on one port; its buttons are named here in English, as
\fB\-\-lang en\fR shows them (the window's own language is Chinese):
.TP
.B The port
A COM number and a rate, then \fBOpen\fR. \fBSearch\fR tries every port and rate until a module
answers; \fBFast scan\fR asks every port at once and lists every module
found. A port that cannot be opened says why (missing, busy, not open to you, a gateway that does
not answer).
.TP
.B The module
Each panel reads and sets its registers: the eight temperatures, the offsets (\-12.8 to 12.7
degrees Celsius), the station address, the module's baud rate (a rate its maker does not support is asked
about first, Cancel being the default), and the sensor types. Every write is confirmed by the
module or read back.
.TP
.B The traffic log
Every frame sent and received in hexadecimal, and what came of each request: the values, the
module's refusal, a bad CRC or no reply. Its context menu copies, clears and saves it, shows times,
and chooses the language (Chinese or English).
.TP
.B The monitor
\fBLive monitor\fR polls the eight temperatures and draws them against time, with
minimum, maximum, mean and spread, records them to CSV, saves the chart as a picture, calibrates a
channel against a reference and writes the commissioning record (PDF and CSV).
[FILES]
.TP
.I ~/.config/vx36\-console/vx36\-console.conf
The settings (\fB/etc/xdg/vx36\-console/vx36\-console.conf\fR for every user): the port and rate
opened last in section \fB[Config]\fR, the language chosen in the window (\fB[Window]\fR), and the
section \fB[Ports]\fR that maps COM numbers to devices or network ports, one line each
(\fBCOM3=/dev/ttyUSB0\fR, \fBCOM5=tcp://10.0.0.5:4001\fR, \fBCOM6=modbus\-tcp://10.0.0.6\fR).
.TP
.I ~/.cache/vx36\-console/
The cache directory: the traffic log past a megabyte, removed when the console closes.
.TP
Files saved from the window
The traffic log (text), the monitor's readings (CSV), its chart (PNG) and the commissioning record
(PDF with a CSV beside it), where the user chooses. Each is written beside the file it replaces and
takes its place only when whole: a save that fails (a full disk, a file-size limit, no permission)
says why and leaves the old file as it was.
[NOTES]
On Debian and Ubuntu serial devices belong to the group \fBdialout\fR: add yourself with
\fBsudo adduser $USER dialout\fR and log in again. A device of another group (root, for one) is
not opened to you by joining that group: the window then suggests a udev rule that gives the device
to \fBdialout\fR.
[EXAMPLES]
.nf
vx36\-console
vx36\-console \-\-simulate
vx36\-console \-\-lang en
.fi
[SEE ALSO]
.BR vx36 (1),
.BR vx36\-sim (1)
]=])

add_custom_command(
  OUTPUT "${VX36_DOCS_DIR}/vx36.1"
  COMMAND vx36-docs man "${VX36_DOCS_DIR}/vx36.1" "${VX36_DOCS_DATE}"
  DEPENDS vx36-docs
  COMMENT "vx36(1) from the table of commands")
add_custom_command(
  OUTPUT "${VX36_DOCS_DIR}/vx36.bash"
  COMMAND vx36-docs bash "${VX36_DOCS_DIR}/vx36.bash"
  DEPENDS vx36-docs
  COMMENT "bash completion of vx36")
add_custom_command(
  OUTPUT "${VX36_DOCS_DIR}/_vx36"
  COMMAND vx36-docs zsh "${VX36_DOCS_DIR}/_vx36"
  DEPENDS vx36-docs
  COMMENT "zsh completion of vx36")
add_custom_command(
  OUTPUT "${VX36_DOCS_DIR}/vx36-sim.1"
  COMMAND "${VX36_HELP2MAN}" --no-info --no-discard-stderr --section 1
          --name "a simulated VX36-M module on a pseudo-terminal or behind a network gateway"
          --version-string 1.0 --include "${VX36_DOCS_DIR}/vx36-sim.h2m" --output "${VX36_DOCS_DIR}/vx36-sim.1"
          $<TARGET_FILE:vx36-sim>
  COMMAND ${CMAKE_COMMAND} "-DPAGE=${VX36_DOCS_DIR}/vx36-sim.1" -P "${VX36_DOCS_SCRIPT}"
  DEPENDS vx36-sim "${VX36_DOCS_DIR}/vx36-sim.h2m" "${VX36_DOCS_SCRIPT}"
  COMMENT "vx36-sim(1) from its --help")
# The console's --help needs no display; offscreen keeps Qt from looking for one all the same.
add_custom_command(
  OUTPUT "${VX36_DOCS_DIR}/vx36-console.1"
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          "${VX36_HELP2MAN}" --no-info --section 1
          --name "commissioning console for the VX36-M eight-channel RTD temperature transmitter"
          --version-string 1.0 --include "${VX36_DOCS_DIR}/vx36-console.h2m"
          --output "${VX36_DOCS_DIR}/vx36-console.1" $<TARGET_FILE:vx36-console>
  COMMAND ${CMAKE_COMMAND} "-DPAGE=${VX36_DOCS_DIR}/vx36-console.1" -P "${VX36_DOCS_SCRIPT}"
  DEPENDS vx36-console "${VX36_DOCS_DIR}/vx36-console.h2m" "${VX36_DOCS_SCRIPT}"
  COMMENT "vx36-console(1) from its --help")

set(VX36_MAN_PAGES vx36 vx36-sim vx36-console)
set(VX36_MAN_GZ)
foreach(page IN LISTS VX36_MAN_PAGES)
  # -n: no name or time in the header, so that the package is reproducible.
  add_custom_command(
    OUTPUT "${VX36_DOCS_DIR}/${page}.1.gz"
    COMMAND "${VX36_GZIP}" -9 -n -c "${VX36_DOCS_DIR}/${page}.1" > "${VX36_DOCS_DIR}/${page}.1.gz"
    DEPENDS "${VX36_DOCS_DIR}/${page}.1"
    VERBATIM)
  list(APPEND VX36_MAN_GZ "${VX36_DOCS_DIR}/${page}.1.gz")
endforeach()

add_custom_target(vx36-man-pages ALL DEPENDS ${VX36_MAN_GZ} "${VX36_DOCS_DIR}/vx36.bash" "${VX36_DOCS_DIR}/_vx36")
