# Writes the page's service worker, PAGE/sw.js, from the template TEMPLATE with the build's stamp in
# it: a digest of every other file of the page. A build that changes any of them changes the
# worker, which makes browsers fetch the new build and drop the old one's cache. Run as a script:
# cmake -DPAGE=... -DTEMPLATE=... -P web_service_worker.cmake
file(GLOB_RECURSE files RELATIVE ${PAGE} ${PAGE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(digests "")
foreach(file ${files})
    file(SHA256 ${PAGE}/${file} digest)
    string(APPEND digests "${file} ${digest}\n")
endforeach()
string(SHA256 stamp "${digests}")
string(SUBSTRING ${stamp} 0 16 BUILD_STAMP)
configure_file(${TEMPLATE} ${PAGE}/sw.js @ONLY)
