# Writes the server's systemd unit at install time, when the prefix installed into
# is known (`cmake --install --prefix` may differ from the configured one):
# - a system prefix (/usr, /usr/local) gets the system unit, run as the user
#   mosaicon, in lib/systemd/system where systemd looks;
# - the user's own prefix (~/.local) gets a user unit in share/systemd/user, run
#   as that user with its database in ~/.local/state/mosaicon;
# - any other prefix gets none, since systemd would never find it there.
# Set before: MOSAICON_UNIT_DIR (the templates' folder), MOSAICON_BINDIR.
set(prefix "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" prefix "${prefix}")
if(IS_ABSOLUTE "${MOSAICON_BINDIR}")
  set(MOSAICON_SERVER_PROGRAM "${MOSAICON_BINDIR}/mosaicon-server")
else()
  set(MOSAICON_SERVER_PROGRAM "${prefix}/${MOSAICON_BINDIR}/mosaicon-server")
endif()

if(DEFINED ENV{XDG_DATA_HOME} AND NOT "$ENV{XDG_DATA_HOME}" STREQUAL "")
  set(user_data "$ENV{XDG_DATA_HOME}")
else()
  set(user_data "$ENV{HOME}/.local/share")
endif()
string(REGEX REPLACE "/+$" "" user_data "${user_data}")

if(prefix STREQUAL "/usr" OR prefix STREQUAL "/usr/local")
  set(template mosaicon-server.service.in)
  set(unit_dir "${prefix}/lib/systemd/system")
elseif("$ENV{DESTDIR}" STREQUAL "" AND NOT "$ENV{HOME}" STREQUAL "" AND "${prefix}/share" STREQUAL "${user_data}")
  set(template mosaicon-server.user.service.in)
  set(unit_dir "${user_data}/systemd/user")
else()
  message(STATUS "No service unit: systemd looks for none under ${prefix}")
  return()
endif()

configure_file("${MOSAICON_UNIT_DIR}/${template}" "$ENV{DESTDIR}${unit_dir}/mosaicon-server.service" @ONLY)
message(STATUS "Installing: $ENV{DESTDIR}${unit_dir}/mosaicon-server.service")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${unit_dir}/mosaicon-server.service")
