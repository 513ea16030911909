# Takes the largest tier's pictures out of the packed data folder DATA into PAGE/largest-tier/, and
# lists them with their sizes in PAGE/largest-tier.json: the page fetches them only for a canvas
# that needs them. Run as a script: cmake -DDATA=... -DPAGE=... -P web_largest_tier.cmake
file(REMOVE_RECURSE ${PAGE}/largest-tier)
file(GLOB_RECURSE pictures RELATIVE ${DATA} ${DATA}/*-hd2.png)
list(SORT pictures)
set(entries "")
foreach(picture ${pictures})
    get_filename_component(folder ${picture} DIRECTORY)
    file(MAKE_DIRECTORY ${PAGE}/largest-tier/${folder})
    file(RENAME ${DATA}/${picture} ${PAGE}/largest-tier/${picture})
    file(SIZE ${PAGE}/largest-tier/${picture} size)
    list(APPEND entries "{\"path\": \"${picture}\", \"size\": ${size}}")
endforeach()
list(JOIN entries ",\n  " listed)
file(WRITE ${PAGE}/largest-tier.json "[\n  ${listed}\n]\n")
