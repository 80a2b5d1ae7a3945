pub fn error_options_left_over() -> Result<(), String> {
    Ok(())
}