# Runs inside CPack once the files are staged: adds the station's watcher service, which
# only the package installs (a system unit means nothing under a prefix of one's own): the
# unit template and its target, the generator that makes a watcher of each line of
# /etc/tavrel/watch.conf, and that file itself, a configuration file of the package.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(station ${CPACK_TAVREL_STATION_DIR})
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

file(COPY ${station}/tavrel-watch@.service ${station}/tavrel-watch.target
     DESTINATION ${root}/usr/lib/systemd/system FILE_PERMISSIONS ${readable})
file(COPY ${station}/tavrel-watch-generator
     DESTINATION ${root}/usr/lib/systemd/system-generators
     FILE_PERMISSIONS ${readable} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
file(COPY ${station}/watch.conf DESTINATION ${root}/etc/tavrel FILE_PERMISSIONS ${readable})
