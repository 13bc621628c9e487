# The version --version prints.
target_compile_definitions(${_target} PRIVATE QV_VERSION="${PROJECT_VERSION}")
