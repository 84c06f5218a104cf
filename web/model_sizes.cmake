# cmake -DOUTPUT=FILE -DMODELS=PATH,PATH,... -P model_sizes.cmake
#
# Writes the size of each model file, by its name, as JSON, so that the page
# can say how much of how much has arrived while it fetches them: a server
# that compresses them says only how many compressed bytes it sends.
string(REPLACE "," ";" models "${MODELS}")
set(entries "")
foreach(model IN LISTS models)
    file(SIZE ${model} size)
    get_filename_component(name ${model} NAME)
    list(APPEND entries "\"${name}\": ${size}")
endforeach()
list(JOIN entries ", " body)
file(WRITE ${OUTPUT} "{${body}}\n")
