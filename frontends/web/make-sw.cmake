# Writes the service worker OUT from TEMPLATE with @BUILD@ the start of a hash of FILES (the
# page's files): run after every build of them, so that a new build makes a new worker.
set(joined "")
foreach(f ${FILES})
  file(SHA256 ${f} h)
  string(APPEND joined ${h})
endforeach()
string(SHA256 build "${joined}")
string(SUBSTRING ${build} 0 16 BUILD)
configure_file(${TEMPLATE} ${OUT} @ONLY)
